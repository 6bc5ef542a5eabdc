"""What a terminal shows for the bytes a program wrote, read through a terminal emulator."""
import sys
import time

try:
    import pyte
except ImportError:  # Debian's python3-pyte, when the python3 running the tests is not Debian's own
    sys.path.append("/usr/lib/python3/dist-packages")
    import pyte


def trimmed(rows):
    """The rows without trailing blanks, and without the empty rows at the bottom."""
    rows = [row.rstrip() for row in rows]
    while rows and not rows[-1]:
        rows.pop()
    return rows


def screen_rows(screen):
    """A pyte screen's rows, trimmed."""
    return trimmed(screen.display)


def shown(data, columns=80, rows=24):
    """The screen's rows for the bytes a program wrote."""
    screen = pyte.Screen(columns, rows)
    pyte.ByteStream(screen).feed(data)
    return screen_rows(screen)


class Screen:
    """What the terminal shows of a program: its rows after every byte it has written."""

    def __init__(self, term):
        self.term = term
        self.screen = pyte.Screen(term.COLUMNS, term.ROWS)
        self.stream = pyte.ByteStream(self.screen)
        self.fed = 0

    def rows(self):
        """The rows down to the last one that holds anything, without trailing blanks."""
        self.stream.feed(self.term.seen[self.fed:])
        self.fed = len(self.term.seen)
        return screen_rows(self.screen)

    def wait_for(self, text, timeout=60):
        """Waits until a row shows `text`; fails the test when the time is up."""
        text = text.strip()
        deadline = time.monotonic() + timeout
        while not any(text in row for row in self.rows()):
            ended = not self.term._read(0.1) and not self.term.running()
            if ended or time.monotonic() > deadline:
                if any(text in row for row in self.rows()):
                    return
                raise AssertionError(f"no {text!r} on the screen; it shows:\n" + "\n".join(self.rows()))
