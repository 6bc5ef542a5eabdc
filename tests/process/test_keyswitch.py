import unittest

from expected import CLOSE, OPEN, USAGES, device_word, keyswitch_message
from process_test import ProcessTest
from processes import marker, not_found
from target import PAUSE

USAGE = USAGES["keyswitch"]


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

    def test_no_argument_prints_usage_between_the_banners(self):
        self.assertRun(self.run_program("keyswitch"), OPEN + CLOSE + PAUSE, err=USAGE, status=2)

    def test_line_feed_is_refused_before_anything_runs(self):
        for args in (["IME\n1"], ["DEV01", "IME1\r"], ["DEV\n01", "IME1"]):
            with self.subTest(args=args):
                run = self.run_program("keyswitch", *args)
                self.assertRefused(run, OPEN + CLOSE + PAUSE)

    def test_missing_adb_both_commands_still_run(self):
        for args, adb in ((["IME1"], "adb"), (["DEV01", "IME1"], "adb -s DEV01")):
            with self.subTest(args=args), self.fresh_scratch(tools=()):
                serial = args[0] if len(args) == 2 else None
                self.assertRun(self.run_program("keyswitch", *args), transcript(serial, "IME1", adb_runs=False),
                               err=not_found(adb + " shell ime enable IME1") + not_found(adb + " shell ime set IME1"))


class KeyswitchWithRealAdb(ProcessTest):
    def test_no_device_error_shows_for_enable_and_set(self):
        said = r"[^\n]*(no devices|device .*not found)[^\n]*\n"
        self.assertWithRealAdb("keyswitch", ["IME1"], OPEN + keyswitch_message(None, "IME1"), CLOSE + PAUSE,
                               r"\A" + said + r"\n" + said + r"\Z")


if __name__ == "__main__":
    unittest.main()
