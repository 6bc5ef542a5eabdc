import unittest

from expected import device_word, scalewise_message as message
from process_test import ProcessTest
from processes import marker



# What the tests of every program (test_every_program.py) take of this one: a run of each
# form, and what it writes when it runs no tool.
FORMS = [["320"], ["DEV01", "reset"]]
NOTHING_RUN = ""


def adb_args(serial, value):
    return ([] if serial is None else ["-s", serial]) + ["shell", "wm", "density", device_word(value)]


class Scalewise(ProcessTest):
    def test_forms_and_values(self):
        cases = [
            # arguments, the echoed command line, serial (None: default form), value, resets
            (["320"], "adb shell wm density 320", None, "320", False),
            (["reset"], "adb shell wm density reset", None, "reset", True),
            (["RESET"], "adb shell wm density RESET", None, "RESET", False),
            (["Reset"], "adb shell wm density Reset", None, "Reset", False),
            (["reset "], "adb shell wm density \"'reset '\"", None, "reset ", False),
            ([" reset"], "adb shell wm density \"' reset'\"", None, " reset", False),
            (["DEV01"], "adb shell wm density DEV01", None, "DEV01", False),
            (["abc"], "adb shell wm density abc", None, "abc", False),
            ([""], "adb shell wm density ''", None, "", False),
            (["DEV01", "320"], "adb -s DEV01 shell wm density 320", "DEV01", "320", False),
            (["DEV01", "reset"], "adb -s DEV01 shell wm density reset", "DEV01", "reset", True),
            (["DEV01", "RESET"], "adb -s DEV01 shell wm density RESET", "DEV01", "RESET", False),
            (["S", "V", "X"], "adb -s S shell wm density V", "S", "V", False),
            (["S", "V", "line\nbreak"], "adb -s S shell wm density V", "S", "V", False),
            (["my dev", "3&2"], "adb -s \"my dev\" shell wm density \"'3&2'\"", "my dev", "3&2", False),
            (["a\"b", "c d\\"], "adb -s ^\"a\\^\"b^\" shell wm density \"'c d\\'\"", "a\"b", "c d\\", False),
            (["", "reset"], "adb -s \"\" shell wm density reset", "", "reset", True),
        ]
        for args, line, serial, value, reset in cases:
            with self.subTest(args=args):
                expected = line + "\n" + marker("adb", *adb_args(serial, value)) + message(serial, value, reset)
                self.assertRun(self.run_program("scalewise", *args), expected)

if __name__ == "__main__":
    unittest.main()
