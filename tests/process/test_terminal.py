"""The programs on a pseudo-terminal, as a person sees them: the screen is read through a
terminal emulator (pyte). Under Wine the pseudo-terminal is the Windows console that the
program shares with the tools it runs; on Linux it is the controlling terminal."""
import os
import shutil
import stat
import termios
import time
import unittest

from expected import CLOSE, OPEN, USAGES
from gate import Gate, wait_for
from test_airtether import airtether_output
from test_cargodrop import CUT_SHORT as CARGODROP_CUT_SHORT
from test_conchline import conchline_title
from process_test import ProcessTest
from processes import marker
from target import PAUSE, WINDOWS
from wine import WINE_COMMAND

try:
    from screen import Screen, trimmed
except ImportError:
    Screen = None

TARGET = "192.0.2.10:5555"


def have_pseudo_terminal():
    try:
        master, slave = os.openpty()
    except OSError:
        return False
    os.close(master)
    os.close(slave)
    return True


def rows_of(text):
    """The rows that a transcript fills from the top of a clear screen."""
    return trimmed(text.split("\n"))


class OnTerminalTest(ProcessTest):
    def setUp(self):
        if Screen is None:
            self.skipTest("no terminal emulator: python3-pyte is missing (scripts/install-deps.sh installs it)")
        if not have_pseudo_terminal():
            self.skipTest("this system gives no pseudo-terminal")
        super().setUp()


@unittest.skipUnless(WINDOWS, "Wine's console on a pseudo-terminal: the Windows run has these cases")
class WindowsConsole(OnTerminalTest):
    """Wine with the Chinese locale: ANSI code page 936, and a terminal that receives UTF-8."""

    def setUp(self):
        super().setUp()
        if not shutil.which(WINE_COMMAND[0]):
            self.skipTest(f"{WINE_COMMAND[0]} is missing")

    def start(self, program, *args, env=None, before=None):
        """The program on a terminal of its own; `before` is text the terminal already shows."""
        term = self.terminal(program, *args, env={"TERM": "xterm", **(env or {})}, before=before)
        return term, Screen(term)

    def end_pause(self, term, screen, status=0):
        """The pause keeps waiting until one key is typed, with no Enter after it."""
        screen.wait_for(PAUSE)
        time.sleep(1)
        self.assertTrue(term.running(), "the pause did not wait for a key:\n" + "\n".join(screen.rows()))
        term.type("x")
        self.assertEqual(term.finish(timeout=30), status, "\n".join(screen.rows()))

    def test_the_programs_texts_read_as_chinese(self):
        term, screen = self.start("airtether", "192.0.2.10", ":5555")
        self.end_pause(term, screen)
        self.assertEqual(screen.rows(), rows_of(airtether_output(TARGET, marker("adb", "connect", TARGET)) + PAUSE))

    def test_the_error_stream_reads_as_chinese_in_its_place(self):
        term, screen = self.start("cargodrop")
        self.end_pause(term, screen, status=2)
        self.assertEqual(screen.rows(), rows_of(OPEN + CARGODROP_CUT_SHORT + USAGES["cargodrop"] + CLOSE + PAUSE))

    def test_cls_clears_the_screen_before_the_title(self):
        term, screen = self.start("conchline", before="earlier output")
        self.end_pause(term, screen)
        self.assertIn(b"earlier output", term.seen)
        self.assertEqual(screen.rows(), rows_of(conchline_title(None) + marker("adb", "shell") + PAUSE))

    def test_ctrl_c_ends_the_tool_and_the_program_goes_on(self):
        # The stand-in is held at its gate until the test's end: only Ctrl+C can end it before.
        gate = Gate(self.scratch.dir)
        self.addCleanup(gate.release)
        term, screen = self.start("airtether", "192.0.2.10", ":5555", env=gate.env())
        screen.wait_for(marker("adb", "connect", TARGET))
        wait_for(lambda: gate.has_come("adb"), "adb never came to its gate")
        # Wine's console draws a line end a moment after the text; a key typed before that
        # lands in the middle of its drawing and shifts the rows that follow.
        time.sleep(1)
        term.type("\x03")
        self.end_pause(term, screen)
        # Wine's console echoes ^C where the cursor stands, on the row below the stand-in's.
        rows = screen.rows()
        self.assertEqual(sum(row.count("^C") for row in rows), 1, rows)
        rows = [row.replace("^C", "") for row in rows]
        self.assertEqual(rows, rows_of(airtether_output(TARGET, marker("adb", "connect", TARGET)) + PAUSE))


# A tool that leaves the terminal as a crashing adb shell does: raw, no echo, and then gone.
RAW_THEN_KILLED = "#!/bin/sh\nstty raw -echo\nkill -KILL $$\n"


@unittest.skipIf(WINDOWS, "the terminal mode of a POSIX terminal: the Linux run has this case")
class TerminalMode(OnTerminalTest):
    def test_a_tool_killed_in_raw_mode_leaves_the_terminal_as_it_was(self):
        adb = os.path.join(self.scratch.tools, "adb")
        os.remove(adb)
        with open(adb, "w") as f:
            f.write(RAW_THEN_KILLED)
        os.chmod(adb, stat.S_IRWXU)
        for args, title in (([], conchline_title(None)), (["DEV01"], conchline_title("DEV01"))):
            with self.subTest(args=args):
                term = self.terminal("conchline", *args, path=self.scratch.tools + ":/usr/bin:/bin")
                screen = Screen(term)
                screen.wait_for(PAUSE)
                term.type_keys("x")
                self.assertEqual(term.finish(), 0)
                self.assertEqual(termios.tcgetattr(term.slave), term.mode)
                self.assertEqual(screen.rows(), rows_of(title + PAUSE))


if __name__ == "__main__":
    unittest.main()
