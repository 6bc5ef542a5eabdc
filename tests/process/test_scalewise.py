import unittest

from bench_runs import bench_run, say, tool
from process_test import ProcessTest
from processes import marker


def scalewise_message(serial, value, reset=False):
    """serial None: the default form; reset: the value was "reset" as it stands."""
    if serial is None:
        return "\n已重置DPI。\n" if reset else "\n更改DPI数值： " + value + "\n"
    if reset:
        return "\n已重置指定设备\"" + serial + "\"的DPI。\n"
    return "\n更改指定设备\"" + serial + "\"的DPI数值： " + value + "\n"


# What the tests of every program (test_every_program.py) take of this one: a run of each
# form, and what it writes when it runs no tool.
FORMS = [["320"], ["DEV01", "reset"]]
NOTHING_RUN = ""
# What the bench (bench/bench.py) times of it: the program echoes its adb line first.
BENCH = bench_run(["DEV01", "320"], say("adb -s DEV01 shell wm density 320\n"),
                  tool("adb", "-s", "DEV01", "shell", "wm", "density", "320"), say(scalewise_message("DEV01", "320")))


def adb_args(serial, word):
    return ([] if serial is None else ["-s", serial]) + ["shell", "wm", "density", word]


class Scalewise(ProcessTest):
    def test_forms_and_values(self):
        cases = [
            # arguments, the echoed command line, serial (None: default form), value, resets,
            # the value as adb receives it
            (["320"], "adb shell wm density 320", None, "320", False, "320"),
            (["reset"], "adb shell wm density reset", None, "reset", True, "reset"),
            (["RESET"], "adb shell wm density RESET", None, "RESET", False, "RESET"),
            (["Reset"], "adb shell wm density Reset", None, "Reset", False, "Reset"),
            (["reset "], "adb shell wm density \"'reset '\"", None, "reset ", False, "'reset '"),
            ([" reset"], "adb shell wm density \"' reset'\"", None, " reset", False, "' reset'"),
            (["DEV01"], "adb shell wm density DEV01", None, "DEV01", False, "DEV01"),
            (["abc"], "adb shell wm density abc", None, "abc", False, "abc"),
            ([""], "adb shell wm density ''", None, "", False, "''"),
            (["DEV01", "320"], "adb -s DEV01 shell wm density 320", "DEV01", "320", False, "320"),
            (["DEV01", "reset"], "adb -s DEV01 shell wm density reset", "DEV01", "reset", True, "reset"),
            (["DEV01", "RESET"], "adb -s DEV01 shell wm density RESET", "DEV01", "RESET", False, "RESET"),
            (["S", "V", "X"], "adb -s S shell wm density V", "S", "V", False, "V"),
            (["S", "V", "line\nbreak"], "adb -s S shell wm density V", "S", "V", False, "V"),
            (["my dev", "3&2"], "adb -s \"my dev\" shell wm density \"'3&2'\"", "my dev", "3&2", False, "'3&2'"),
            (["a\"b", "c d\\"], "adb -s ^\"a\\^\"b^\" shell wm density \"'c d\\'\"", "a\"b", "c d\\", False,
             "'c d\\'"),
            (["", "reset"], "adb -s \"\" shell wm density reset", "", "reset", True, "reset"),
        ]
        for args, line, serial, value, reset, word in cases:
            with self.subTest(args=args):
                expected = line + "\n" + marker("adb", *adb_args(serial, word)) + scalewise_message(serial, value, reset)
                self.assertRun(self.run_program("scalewise", *args), expected)

if __name__ == "__main__":
    unittest.main()
