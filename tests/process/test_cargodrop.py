import unittest

from bench_runs import PAUSE as BENCH_PAUSE, bench_run, say, tool
from expected import CLOSE, OPEN
from process_test import ProcessTest
from processes import marker
from target import PAUSE


def cargodrop_message(package, serial=None):
    to = "" if serial is None else "到设备 \"" + serial + "\""
    return "\n开始安装\"" + package + "\"" + to + "\n\n"


# What it has written of its message when it finds that an argument cannot be used: the text
# before the package, then the line end.
CUT_SHORT = "\n开始安装\"\n"


# What the tests of every program (test_every_program.py) take of this one: a run of each
# form, and what it writes when it runs no tool.
FORMS = [["demo.apk"], ["DEV01", "demo.apk"]]
NOTHING_RUN = OPEN + CUT_SHORT + CLOSE + PAUSE
# What the bench (bench/bench.py) times of it.
BENCH = bench_run(["DEV01", "x.apk"], say(OPEN + cargodrop_message("x.apk", "DEV01")),
                  tool("adb", "-s", "DEV01", "install", "-t", "x.apk"), say(CLOSE), BENCH_PAUSE,
                  files=["x.apk"])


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

    def test_end_of_input_ends_the_pause(self):
        self.assertRun(self.run_program("cargodrop", "x.apk", stdin=b""),
                       transcript("x.apk", None, "install", "-t", "x.apk"))


if __name__ == "__main__":
    unittest.main()
