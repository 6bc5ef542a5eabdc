import unittest

from expected import CLOSE, OPEN, device_word, keyswitch_message
from process_test import ProcessTest
from processes import marker
from target import PAUSE



# What the tests of every program (test_every_program.py) take of this one: a run of each
# form, and what it writes when it runs no tool.
FORMS = [["IME1"], ["DEV01", "IME1"]]
NOTHING_RUN = OPEN + CLOSE + PAUSE


def transcript(serial, identifier, adb_runs=True):
    selector = [] if serial is None else ["-s", serial]
    word = device_word(identifier)
    enable = marker("adb", *selector, "shell", "ime", "enable", word) if adb_runs else ""
    set_ = marker("adb", *selector, "shell", "ime", "set", word) if adb_runs else ""
    return OPEN + keyswitch_message(serial, identifier) + enable + "\n" + set_ + CLOSE + PAUSE


class Keyswitch(ProcessTest):
    def test_forms_and_values(self):
        ime = "com.example.ime/.Service"
        cases = [
            # arguments, serial (None: default form), identifier, adb status
            (["IME1"], None, "IME1", "0"),
            (["DEV01"], None, "DEV01", "0"),
            ([ime], None, ime, "0"),
            (["DEV01", "IME1"], "DEV01", "IME1", "0"),
            (["DEV01", "IME1", "surplus"], "DEV01", "IME1", "0"),
            (["DEV01", "IME1", "line\nbreak"], "DEV01", "IME1", "0"),
            ([""], None, "", "0"),
            (["", ""], "", "", "0"),
            (["my dev", "a&b ime"], "my dev", "a&b ime", "0"),
            (["x\"y", "50%!"], "x\"y", "50%!", "0"),
            (["IME1"], None, "IME1", "1"),
            (["DEV01", ime], "DEV01", ime, "255"),
        ]
        for args, serial, identifier, adb_status in cases:
            with self.subTest(args=args, adb_status=adb_status):
                run = self.run_program("keyswitch", *args, env={"STANDIN_ADB_STATUS": adb_status})
                self.assertRun(run, transcript(serial, identifier))

if __name__ == "__main__":
    unittest.main()
