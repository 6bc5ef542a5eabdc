import unittest

from bench_runs import PAUSE as BENCH_PAUSE, bench_run, say, tool
from process_test import ProcessTest
from processes import marker
from target import PAUSE

DEVPROBE_BAR = "=" * 22

# Per query: what the default form's echo writes, what the named form's echo writes, and the
# words after "shell". The named labels of rows 1 and 2 have no colon, and row 4's "echo. "
# writes a blank before its line end.
DEVPROBE_ROWS = [
    ("\n设备型号：\n", "\n设备型号\n", ["getprop", "ro.product.model"]),
    ("\n设备制造商：\n", "\n设备制造商\n", ["getprop", "ro.product.manufacturer"]),
    ("\nAndoid版本：\n", "\nAndoid版本：\n", ["getprop", "ro.build.version.release"]),
    ("\nCPU信息：\n", " \nCPU信息：\n", ["cat", "/proc/cpuinfo"]),
    ("\n内存信息：\n", "\n内存信息：\n", ["cat", "/proc/meminfo"]),
    ("\n存储空间使用状况：\n", "\n存储空间使用状况：\n", ["df"]),
    ("\n当前DPI：\n", "\n当前DPI：\n", ["wm", "density"]),
    ("\n屏幕分辨率：\n", "\n屏幕分辨率：\n", ["wm", "size"]),
    ("\n当前电量与充电状态：\n", "\n当前电量与充电状态：\n", ["dumpsys", "battery"]),
]


def _devprobe_title(serial):
    title = "设备信息" if serial is None else "\"" + serial + "\"的设备信息"
    return DEVPROBE_BAR + title + DEVPROBE_BAR


def devprobe_head(serial=None):
    return "\n" + _devprobe_title(serial) + "\n\n"


def devprobe_tail(serial=None):
    """The closing title; the pause follows."""
    return "\n\n" + _devprobe_title(serial) + "\n" + ("" if serial is None else "\n")


def devprobe_report(serial, answers):
    """devprobe's whole output up to the pause: its own lines, the echoed labels and what each
    query answered, in the order of DEVPROBE_ROWS."""
    rows = "".join((plain if serial is None else named) + answer
                   for (plain, named, _), answer in zip(DEVPROBE_ROWS, answers))
    return devprobe_head(serial) + rows + devprobe_tail(serial)


# What the tests of every program (test_every_program.py) take of this one: a run of each
# form, and what it writes when it runs no tool.
FORMS = [[], ["DEV01"]]
NOTHING_RUN = PAUSE
# What the bench (bench/bench.py) times of it.
BENCH = bench_run(["DEV01"], say(devprobe_head("DEV01")),
                  *[step for _, named, words in DEVPROBE_ROWS
                    for step in (say(named), tool("adb", "-s", "DEV01", "shell", *words))],
                  say(devprobe_tail("DEV01")), BENCH_PAUSE)


def transcript(serial=None, adb_runs=True):
    """The whole output; serial None is the default form. Without adb only the labels show."""
    selector = [] if serial is None else ["-s", serial]
    answers = [marker("adb", *selector, "shell", *q) if adb_runs else "" for _, _, q in DEVPROBE_ROWS]
    return devprobe_report(serial, answers) + PAUSE


class DevprobeTest(ProcessTest):
    def assertReports(self, cases):
        for args, serial in cases:
            with self.subTest(args=args):
                self.assertRun(self.run_program("devprobe", *args), transcript(serial))


class Devprobe(DevprobeTest):
    def test_forms(self):
        self.assertReports([
            # arguments, serial that reaches adb (None: default form)
            ([], None),
            (["DEV01"], "DEV01"),
            (["DEV01", "surplus", "more"], "DEV01"),
            (["emulator-5554", "line\nbreak"], "emulator-5554"),
        ])


class DevprobeSerials(DevprobeTest):
    def test_any_serial_reaches_every_query_as_typed(self):
        self.assertReports([
            ([""], ""),
            (["my dev"], "my dev"),
            (["a&b"], "a&b"),
            (["say \"hi\" 100%!"], "say \"hi\" 100%!"),
            (["dir\\"], "dir\\"),
        ])


if __name__ == "__main__":
    unittest.main()
