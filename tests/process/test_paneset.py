import unittest

from expected import USAGES, device_word, paneset_message as message
from process_test import ProcessTest
from processes import marker, not_found

USAGE = USAGES["paneset"]


def selector(serial):
    return [] if serial is None else ["-s", serial]


class Paneset(ProcessTest):
    def test_forms_and_values(self):
        cases = [
            # arguments, serial (None: default form), width, height, the size adb receives
            (["540", "960"], None, "540", "960", "540x960"),
            (["DEV01", "540"], None, "DEV01", "540", "DEV01x540"),
            (["DEV01", "540", "960"], "DEV01", "540", "960", "540x960"),
            (["S", "W", "H", "P", "Q"], "S", "W", "H", "WxH"),
            (["S", "W", "H", "line\nbreak"], "S", "W", "H", "WxH"),
            (["abc", "960"], None, "abc", "960", "abcx960"),
            (["", "960"], None, "", "960", "x960"),
            (["540", ""], None, "540", "", "540x"),
            (["5 40", "9&60"], None, "5 40", "9&60", "5 40x9&60"),
            (["my dev&1", "540", "9\"6%0"], "my dev&1", "540", "9\"6%0", "540x9\"6%0"),
            (["", "1\\", "2\\"], "", "1\\", "2\\", "1\\x2\\"),
        ]
        for args, serial, width, height, size in cases:
            with self.subTest(args=args):
                expected = marker("adb", *selector(serial), "shell", "wm", "size", device_word(size))
                expected += message(serial, width, height)
                self.assertRun(self.run_program("paneset", *args), expected)

    def test_adb_failure_changes_nothing(self):
        run = self.run_program("paneset", "540", "960", env={"STANDIN_ADB_STATUS": "255"})
        self.assertRun(run, marker("adb", "shell", "wm", "size", "540x960") + message(None, "540", "960"))

    def test_too_few_arguments_print_usage(self):
        for args in ([], ["540"]):
            with self.subTest(args=args):
                self.assertRun(self.run_program("paneset", *args), "", err=USAGE, status=2)

    def test_line_feed_is_refused_before_anything_runs(self):
        for args in (["54\n0", "960"], ["540", "960\r"], ["DEV\n01", "540", "960"]):
            with self.subTest(args=args):
                run = self.run_program("paneset", *args)
                self.assertRefused(run, "")

    def test_missing_adb_message_still_comes(self):
        cases = [
            (["540", "960"], None, "adb shell wm size 540x960"),
            (["DEV01", "540", "960"], "DEV01", "adb -s DEV01 shell wm size 540x960"),
        ]
        for args, serial, command in cases:
            with self.subTest(args=args), self.fresh_scratch(tools=()):
                self.assertRun(self.run_program("paneset", *args), message(serial, "540", "960"),
                               err=not_found(command))


class PanesetWithRealAdb(ProcessTest):
    def test_no_device_error_shows_above_the_message(self):
        self.assertWithRealAdb("paneset", ["540", "960"], "", message(None, "540", "960"),
                               r"\A[^\n]*(no devices|device .*not found)[^\n]*\n\Z")


if __name__ == "__main__":
    unittest.main()
