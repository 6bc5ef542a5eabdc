import unittest

from expected import CLOSE, CUT_SHORT, OPEN, USAGES, cargodrop_message
from process_test import ProcessTest
from processes import marker, not_found
from target import PAUSE


def transcript(package, serial, *adb_args):
    return OPEN + cargodrop_message(package, serial) + marker("adb", *adb_args) + CLOSE + PAUSE


class Cargodrop(ProcessTest):
    def test_forms_and_values(self):
        cases = [
            # arguments, package, serial (None: default form), adb arguments
            (["D:\\apps\\demo.apk"], "D:\\apps\\demo.apk", None, ["install", "-t", "D:\\apps\\demo.apk"]),
            (["emulator-5554"], "emulator-5554", None, ["install", "-t", "emulator-5554"]),
            (["DEV01", "D:\\apps\\demo.apk"], "D:\\apps\\demo.apk", "DEV01",
             ["-s", "DEV01", "install", "-t", "D:\\apps\\demo.apk"]),
            (["DEV01", "demo.apk", "surplus"], "demo.apk", "DEV01", ["-s", "DEV01", "install", "-t", "demo.apk"]),
            (["my apps/demo.apk"], "my apps/demo.apk", None, ["install", "-t", "my apps/demo.apk"]),
            (["a&b.apk"], "a&b.apk", None, ["install", "-t", "a&b.apk"]),
            (["say \"hi\".apk"], "say \"hi\".apk", None, ["install", "-t", "say \"hi\".apk"]),
            (["100%.apk"], "100%.apk", None, ["install", "-t", "100%.apk"]),
            (["%PATH%.apk"], "%PATH%.apk", None, ["install", "-t", "%PATH%.apk"]),
            ([""], "", None, ["install", "-t", ""]),
            (["my dev&x", "a b\\"], "a b\\", "my dev&x", ["-s", "my dev&x", "install", "-t", "a b\\"]),
        ]
        for args, package, serial, adb_args in cases:
            with self.subTest(args=args):
                self.assertRun(self.run_program("cargodrop", *args), transcript(package, serial, *adb_args))

    def test_no_argument_prints_usage(self):
        self.assertRun(self.run_program("cargodrop"), OPEN + CUT_SHORT["cargodrop"] + CLOSE + PAUSE,
                       err=USAGES["cargodrop"], status=2)

    def test_line_feed_is_refused_before_anything_runs(self):
        for args in (["a\nb.apk"], ["DEV\n01", "x.apk"], ["DEV01", "x\r.apk"]):
            with self.subTest(args=args):
                run = self.run_program("cargodrop", *args)
                self.assertRefused(run, OPEN + CUT_SHORT["cargodrop"] + CLOSE + PAUSE)

    def test_missing_adb_still_ends_normally(self):
        with self.fresh_scratch(tools=()):
            run = self.run_program("cargodrop", "demo.apk")
        self.assertRun(run, OPEN + cargodrop_message("demo.apk") + CLOSE + PAUSE, err=not_found("adb install -t demo.apk"))

    def test_adb_failure_changes_nothing(self):
        run = self.run_program("cargodrop", "demo.apk", env={"STANDIN_ADB_STATUS": "255"})
        self.assertRun(run, transcript("demo.apk", None, "install", "-t", "demo.apk"))

    def test_end_of_input_ends_the_pause(self):
        self.assertRun(self.run_program("cargodrop", "x.apk", stdin=b""),
                       transcript("x.apk", None, "install", "-t", "x.apk"))


class CargodropWithRealAdb(ProcessTest):
    def test_no_device_error_shows_between_message_and_banner(self):
        self.assertWithRealAdb("cargodrop", ["demo.apk"], OPEN + cargodrop_message("demo.apk"), CLOSE + PAUSE,
                               r"no devices|device .*not found|no devices/emulators")


if __name__ == "__main__":
    unittest.main()
