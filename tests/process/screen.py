"""What a terminal shows for the bytes a program wrote, read through a terminal emulator."""
import sys

try:
    import pyte
except ImportError:  # Debian's python3-pyte, when the python3 running the tests is not Debian's own
    sys.path.append("/usr/lib/python3/dist-packages")
    import pyte


def screen_rows(screen):
    """A pyte screen's rows, trailing blanks and empty rows at the bottom removed."""
    lines = [line.rstrip() for line in screen.display]
    while lines and not lines[-1]:
        lines.pop()
    return lines


def shown(data, columns=80, rows=24):
    """The screen's rows for the bytes a program wrote."""
    screen = pyte.Screen(columns, rows)
    pyte.ByteStream(screen).feed(data)
    return screen_rows(screen)
