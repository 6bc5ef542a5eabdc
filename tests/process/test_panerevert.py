import unittest

from bench_runs import bench_run, say, tool
from process_test import ProcessTest
from processes import marker


def panerevert_message(serial=None):
    """The default form says it before adb runs, the named form after."""
    return "\n重置设备分辨率。\n" if serial is None else "\n重置设备\"" + serial + "\"的分辨率。\n\n"


DEFAULT_MESSAGE = panerevert_message(None)


# What the tests of every program (test_every_program.py) take of this one: a run of each
# form, and what it writes when it runs no tool.
FORMS = [[], ["DEV01"]]
NOTHING_RUN = ""
# What the bench (bench/bench.py) times of it.
BENCH = bench_run(["DEV01"], tool("adb", "-s", "DEV01", "shell", "wm", "size", "reset"),
                  say(panerevert_message("DEV01")))


class Panerevert(ProcessTest):
    def test_forms_and_values(self):
        reset = ["shell", "wm", "size", "reset"]
        cases = [
            # arguments, the whole output: the default form speaks first, the named one after adb
            ([], DEFAULT_MESSAGE + marker("adb", *reset)),
            (["DEV01"], marker("adb", "-s", "DEV01", *reset) + panerevert_message("DEV01")),
            (["S", "X"], marker("adb", "-s", "S", *reset) + panerevert_message("S")),
            (["S", "line\nbreak"], marker("adb", "-s", "S", *reset) + panerevert_message("S")),
            ([""], marker("adb", "-s", "", *reset) + panerevert_message("")),
            (["my dev&x"], marker("adb", "-s", "my dev&x", *reset) + panerevert_message("my dev&x")),
            (["(a|b)^\"%c%\""], marker("adb", "-s", "(a|b)^\"%c%\"", *reset) + panerevert_message("(a|b)^\"%c%\"")),
        ]
        for args, expected in cases:
            with self.subTest(args=args):
                self.assertRun(self.run_program("panerevert", *args), expected)
                self.assertRun(self.run_program("panerevert", *args, env={"STANDIN_ADB_STATUS": "255"}),
                               expected)

if __name__ == "__main__":
    unittest.main()
