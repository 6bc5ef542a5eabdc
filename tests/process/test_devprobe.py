import re
import unittest

from expected import DEVPROBE_ROWS as ROWS, devprobe_head, devprobe_report, devprobe_tail
from process_test import ProcessTest
from processes import marker, not_found
from target import PAUSE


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

    def test_line_feed_in_serial_runs_no_query(self):
        for serial in ("DEV\n01", "DEV01\r"):
            with self.subTest(serial=serial):
                run = self.run_program("devprobe", serial)
                self.assertRefused(run, PAUSE)

    def test_missing_adb_every_query_still_runs(self):
        for serial in (None, "DEV01"):
            with self.subTest(serial=serial), self.fresh_scratch(tools=()):
                args = [] if serial is None else [serial]
                selector = [] if serial is None else ["-s", serial]
                commands = [" ".join(["adb", *selector, "shell", *q]) for _, _, q in ROWS]
                self.assertRun(self.run_program("devprobe", *args), transcript(serial, adb_runs=False),
                               err="".join(map(not_found, commands)))


class DevprobeWithRealAdb(ProcessTest):
    def test_unknown_device_is_reported_under_every_label(self):
        serial = "no such dev"
        pattern = "".join(re.escape(label) + r"[^\n]*device 'no such dev' not found[^\n]*\n"
                          for _, label, _ in ROWS)
        self.assertWithRealAdb("devprobe", [serial], devprobe_head(serial), devprobe_tail(serial) + PAUSE,
                               r"\A" + pattern + r"\Z")


if __name__ == "__main__":
    unittest.main()
