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


class Devprobe(ProcessTest):
    def test_forms_and_values(self):
        cases = [
            # arguments, serial that reaches adb (None: default form), adb status
            ([], None, "0"),
            (["DEV01"], "DEV01", "0"),
            (["DEV01", "surplus", "more"], "DEV01", "0"),
            (["emulator-5554", "line\nbreak"], "emulator-5554", "0"),
            ([""], "", "0"),
            (["my dev"], "my dev", "0"),
            (["a&b"], "a&b", "0"),
            (["say \"hi\" 100%!"], "say \"hi\" 100%!", "0"),
            (["dir\\"], "dir\\", "0"),
            ([], None, "1"),
            (["DEV01"], "DEV01", "255"),
        ]
        for args, serial, adb_status in cases:
            with self.subTest(args=args, adb_status=adb_status):
                run = self.run_program("devprobe", *args, env={"STANDIN_ADB_STATUS": adb_status})
                self.assertRun(run, transcript(serial))

if __name__ == "__main__":
    unittest.main()
