import unittest

from bench_runs import bench_run, say, tool
from process_test import ProcessTest
from processes import marker


def paneset_message(serial, width, height):
    """serial None: the default form."""
    head = "\n更改分辨率为" if serial is None else "\n更改指定设备\"" + serial + "\"的分辨率为"
    return head + "\n\n宽:" + width + "\n高:" + height + "\n"


# What the tests of every program (test_every_program.py) take of this one: a run of each
# form, and what it writes when it runs no tool.
FORMS = [["540", "960"], ["DEV01", "540", "960"]]
NOTHING_RUN = ""
# What the bench (bench/bench.py) times of it.
BENCH = bench_run(["DEV01", "540", "960"], tool("adb", "-s", "DEV01", "shell", "wm", "size", "540x960"),
                  say(paneset_message("DEV01", "540", "960")))


def selector(serial):
    return [] if serial is None else ["-s", serial]


class Paneset(ProcessTest):
    def test_forms_and_values(self):
        cases = [
            # arguments, serial (None: default form), width, height, the size as adb receives it
            (["540", "960"], None, "540", "960", "540x960"),
            (["DEV01", "540"], None, "DEV01", "540", "DEV01x540"),
            (["DEV01", "540", "960"], "DEV01", "540", "960", "540x960"),
            (["S", "W", "H", "P", "Q"], "S", "W", "H", "WxH"),
            (["S", "W", "H", "line\nbreak"], "S", "W", "H", "WxH"),
            (["abc", "960"], None, "abc", "960", "abcx960"),
            (["", "960"], None, "", "960", "x960"),
            (["540", ""], None, "540", "", "540x"),
            (["5 40", "9&60"], None, "5 40", "9&60", "'5 40x9&60'"),
            (["my dev&1", "540", "9\"6%0"], "my dev&1", "540", "9\"6%0", "'540x9\"6%0'"),
            (["", "1\\", "2\\"], "", "1\\", "2\\", "'1\\x2\\'"),
        ]
        for args, serial, width, height, size in cases:
            with self.subTest(args=args):
                expected = marker("adb", *selector(serial), "shell", "wm", "size", size)
                expected += paneset_message(serial, width, height)
                self.assertRun(self.run_program("paneset", *args), expected)

if __name__ == "__main__":
    unittest.main()
