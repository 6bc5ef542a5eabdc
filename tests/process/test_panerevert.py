import unittest

from expected import panerevert_message as message
from process_test import ProcessTest
from processes import marker, not_found

DEFAULT_MESSAGE = message(None)


class Panerevert(ProcessTest):
    def test_forms_and_values(self):
        reset = ["shell", "wm", "size", "reset"]
        cases = [
            # arguments, the whole output: the default form speaks first, the named one after adb
            ([], DEFAULT_MESSAGE + marker("adb", *reset)),
            (["DEV01"], marker("adb", "-s", "DEV01", *reset) + message("DEV01")),
            (["S", "X"], marker("adb", "-s", "S", *reset) + message("S")),
            (["S", "line\nbreak"], marker("adb", "-s", "S", *reset) + message("S")),
            ([""], marker("adb", "-s", "", *reset) + message("")),
            (["my dev&x"], marker("adb", "-s", "my dev&x", *reset) + message("my dev&x")),
            (["(a|b)^\"%c%\""], marker("adb", "-s", "(a|b)^\"%c%\"", *reset) + message("(a|b)^\"%c%\"")),
        ]
        for args, expected in cases:
            with self.subTest(args=args):
                self.assertRun(self.run_program("panerevert", *args), expected)
                self.assertRun(self.run_program("panerevert", *args, env={"STANDIN_ADB_STATUS": "255"}),
                               expected)

    def test_line_feed_in_serial_is_refused(self):
        run = self.run_program("panerevert", "DEV\n01")
        self.assertRefused(run, "")

    def test_missing_adb_message_still_comes(self):
        cases = [
            ([], DEFAULT_MESSAGE, "adb shell wm size reset"),
            (["DEV01"], message("DEV01"), "adb -s DEV01 shell wm size reset"),
        ]
        for args, expected, command in cases:
            with self.subTest(args=args), self.fresh_scratch(tools=()):
                self.assertRun(self.run_program("panerevert", *args), expected, err=not_found(command))


class PanerevertWithRealAdb(ProcessTest):
    def test_unknown_device_error_shows_above_the_message(self):
        serial = "no such dev"
        self.assertWithRealAdb("panerevert", [serial], "", message(serial),
                               r"\A[^\n]*device 'no such dev' not found[^\n]*\n\Z")


if __name__ == "__main__":
    unittest.main()
