import resource
import signal
import termios
import unittest

from bench_runs import PAUSE as BENCH_PAUSE, bench_run, say, tool
from expected import CLEAR, POSIX_PAUSE
from process_test import ProcessTest
from processes import marker
from target import PAUSE, WINDOWS


def conchline_title(serial=None):
    name = "ADB Shell" if serial is None else "\"" + serial + "\"的Shell"
    return name + "\n(输入exit退出)\n"


TITLE = conchline_title(None)


# What the tests of every program (test_every_program.py) take of this one: a run of each
# form, and what it writes when it runs no tool.
FORMS = [[], ["DEV01"]]
NOTHING_RUN = PAUSE
# What the bench (bench/bench.py) times of it: with no terminal the clearing writes nothing.
BENCH = bench_run(["DEV01"], say(conchline_title("DEV01")), tool("adb", "-s", "DEV01", "shell"), BENCH_PAUSE)


class Conchline(ProcessTest):
    # Without a terminal the clearing writes nothing, so the title is the first text.
    def test_forms(self):
        cases = [
            # arguments, title, adb arguments
            ([], TITLE, ["shell"]),
            (["DEV01"], conchline_title("DEV01"), ["-s", "DEV01", "shell"]),
            (["DEV01", "surplus", "more"], conchline_title("DEV01"), ["-s", "DEV01", "shell"]),
            (["192.0.2.10:5555"], conchline_title("192.0.2.10:5555"), ["-s", "192.0.2.10:5555", "shell"]),
            (["my dev"], conchline_title("my dev"), ["-s", "my dev", "shell"]),
            (["a&b"], conchline_title("a&b"), ["-s", "a&b", "shell"]),
            (["x\"y%z"], conchline_title("x\"y%z"), ["-s", "x\"y%z", "shell"]),
            ([""], conchline_title(""), ["-s", "", "shell"]),
        ]
        for args, title, adb_args in cases:
            with self.subTest(args=args):
                self.assertRun(self.run_program("conchline", *args), title + marker("adb", *adb_args) + PAUSE)

    def test_keyboard_input_goes_to_adb(self):
        run = self.run_program("conchline", "DEV01", stdin=b"getprop ro.product.model\n",
                               env={"STANDIN_ADB_READ_LINE": "1"})
        self.assertRun(run, conchline_title("DEV01") + marker("adb", "-s", "DEV01", "shell")
                       + "adb read: getprop ro.product.model\n" + PAUSE)

@unittest.skipIf(WINDOWS, "pseudo-terminals are POSIX")
class ConchlineOnTerminal(ProcessTest):
    def start(self, *args):
        return self.terminal("conchline", *args, env={"STANDIN_ADB_READ_LINE": "1"})

    def end_pause(self, term, key="x", status=0):
        """One key, with no Enter after it, ends the pause."""
        self.assertTrue(term.waits_for_one_key(), term.seen)
        self.assertTrue(term.running(), "the pause did not wait for a key")
        term.type(key)
        self.assertEqual(term.finish(), status)
        lflag = termios.tcgetattr(term.slave)[3]
        self.assertTrue(lflag & termios.ICANON and lflag & termios.ECHO, "terminal mode not restored")

    def test_typed_line_reaches_adb_then_one_key_ends_the_pause(self):
        cases = [
            ([], TITLE, ["shell"]),
            (["DEV01"], conchline_title("DEV01"), ["-s", "DEV01", "shell"]),
        ]
        for args, title, adb_args in cases:
            with self.subTest(args=args):
                term = self.start(*args)
                term.read_until(marker("adb", *adb_args).replace("\n", "\r\n"))
                term.type("ls /sdcard\r")
                term.read_until(POSIX_PAUSE)
                self.end_pause(term)
                # The terminal echoes the typed line; adb reads it without the line end.
                self.assertEqual(term.transcript(),
                                 CLEAR + title + marker("adb", *adb_args) + "ls /sdcard\n"
                                 + "adb read: ls /sdcard\n" + PAUSE)

    def test_ctrl_c_ends_adb_and_the_pause_still_comes(self):
        # Ctrl+\\ (SIGQUIT to the foreground group) is the tool's as Ctrl+C is.
        limit = resource.getrlimit(resource.RLIMIT_CORE)
        resource.setrlimit(resource.RLIMIT_CORE, (0, limit[1]))  # adb ended by SIGQUIT leaves no core
        self.addCleanup(resource.setrlimit, resource.RLIMIT_CORE, limit)
        for key, echo in [("\x03", "^C"), ("\x1c", "^\\")]:
            with self.subTest(echo), self.fresh_scratch():
                term = self.start()
                term.read_until(marker("adb", "shell").replace("\n", "\r\n"))
                term.type(key)
                term.read_until(POSIX_PAUSE)
                self.end_pause(term)
                self.assertEqual(term.transcript(), CLEAR + TITLE + marker("adb", "shell") + echo + PAUSE)

    def test_ctrl_c_at_the_pause_ends_conchline_and_restores_the_terminal(self):
        term = self.start()
        term.read_until(marker("adb", "shell").replace("\n", "\r\n"))
        term.type("exit\r")
        term.read_until(POSIX_PAUSE)
        self.end_pause(term, key="\x03", status=-signal.SIGINT)
        self.assertEqual(term.transcript(), CLEAR + TITLE + marker("adb", "shell") + "exit\n"
                         + "adb read: exit\n" + POSIX_PAUSE)


if __name__ == "__main__":
    unittest.main()
