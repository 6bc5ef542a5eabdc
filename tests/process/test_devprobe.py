import unittest

from expected import DEVPROBE_ROWS as ROWS, devprobe_report
from process_test import ProcessTest
from processes import marker
from target import PAUSE


# What the tests of every program (test_every_program.py) take of this one: a run of each
# form, and what it writes when it runs no tool.
FORMS = [[], ["DEV01"]]
NOTHING_RUN = PAUSE


def transcript(serial=None, adb_runs=True):
    """The whole output; serial None is the default form. Without adb only the labels show."""
    selector = [] if serial is None else ["-s", serial]
    answers = [marker("adb", *selector, "shell", *q) if adb_runs else "" for _, _, q in ROWS]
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
