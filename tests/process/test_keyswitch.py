import unittest

from bench_runs import PAUSE as BENCH_PAUSE, bench_run, say, tool
from expected import CLOSE, OPEN
from process_test import ProcessTest
from processes import marker
from target import PAUSE


def keyswitch_message(serial, identifier):
    """serial None: the default form."""
    if serial is None:
        return "\n尝试激活输入法: \"" + identifier + "\"\n\n"
    return "\n尝试激活设备\"" + serial + "\"的输入法: \"" + identifier + "\"\n\n"


# What the tests of every program (test_every_program.py) take of this one: a run of each
# form, and what it writes when it runs no tool.
FORMS = [["IME1"], ["DEV01", "IME1"]]
NOTHING_RUN = OPEN + CLOSE + PAUSE
# What the bench (bench/bench.py) times of it.
BENCH = bench_run(["DEV01", "IME1"], say(OPEN + keyswitch_message("DEV01", "IME1")),
                  tool("adb", "-s", "DEV01", "shell", "ime", "enable", "IME1"), say("\n"),
                  tool("adb", "-s", "DEV01", "shell", "ime", "set", "IME1"), say(CLOSE), BENCH_PAUSE)


def transcript(serial, identifier, word):
    """word: the identifier as adb receives it."""
    selector = [] if serial is None else ["-s", serial]
    enable = marker("adb", *selector, "shell", "ime", "enable", word)
    set_ = marker("adb", *selector, "shell", "ime", "set", word)
    return OPEN + keyswitch_message(serial, identifier) + enable + "\n" + set_ + CLOSE + PAUSE


class Keyswitch(ProcessTest):
    def test_forms_and_values(self):
        ime = "com.example.ime/.Service"
        cases = [
            # arguments, serial (None: default form), identifier, as adb receives it, adb status
            (["IME1"], None, "IME1", "IME1", "0"),
            (["DEV01"], None, "DEV01", "DEV01", "0"),
            ([ime], None, ime, ime, "0"),
            (["DEV01", "IME1"], "DEV01", "IME1", "IME1", "0"),
            (["DEV01", "IME1", "surplus"], "DEV01", "IME1", "IME1", "0"),
            (["DEV01", "IME1", "line\nbreak"], "DEV01", "IME1", "IME1", "0"),
            ([""], None, "", "''", "0"),
            (["", ""], "", "", "''", "0"),
            (["my dev", "a&b ime"], "my dev", "a&b ime", "'a&b ime'", "0"),
            (["x\"y", "50%!"], "x\"y", "50%!", "'50%!'", "0"),
            (["IME1"], None, "IME1", "IME1", "1"),
            (["DEV01", ime], "DEV01", ime, ime, "255"),
        ]
        for args, serial, identifier, word, adb_status in cases:
            with self.subTest(args=args, adb_status=adb_status):
                run = self.run_program("keyswitch", *args, env={"STANDIN_ADB_STATUS": adb_status})
                self.assertRun(run, transcript(serial, identifier, word))

if __name__ == "__main__":
    unittest.main()
