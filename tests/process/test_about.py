"""--help (and /? on Windows) and --version as the first argument: the program says what it is
on standard output, runs nothing and ends with status 0; anywhere else they are values."""
import os
import re
import unittest

from process_test import ProcessTest
from processes import marker
from programs import PROGRAMS
from target import WINDOWS

with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "CMakeLists.txt")) as f:
    VERSION = re.search(r"project\(\S+ VERSION (\S+)", f.read()).group(1)


def help_text(program):
    usage = program.usage or "用法: " + program.synopsis
    where = "完整说明: 程序旁的 README.txt" if WINDOWS else "完整说明: man " + program.name
    return f"{usage}\n{program.job_zh}。\n{where}\n"


class AboutItself(ProcessTest):
    def test_help_and_version_of_every_program(self):
        asks = ["--help", "/?"] if WINDOWS else ["--help"]
        for program in PROGRAMS:
            for ask in asks:
                with self.subTest(program=program.name, ask=ask):
                    self.assertRun(self.run_program(program.name, ask, "more"), help_text(program))
            with self.subTest(program=program.name, ask="--version"):
                self.assertRun(self.run_program(program.name, "--version"),
                               f"{program.name} (android-console-suite) {VERSION}\n")

    def test_anywhere_else_they_are_values(self):
        cases = [
            # program, arguments, the adb run they give
            ("cargodrop", ["DEV01", "--help"], ["-s", "DEV01", "install", "-t", "--help"]),
            ("cargodrop", ["./--help"], ["install", "-t", "./--help"]),
            ("devprobe", ["--HELP"], ["-s", "--HELP", "shell", "getprop", "ro.product.model"]),
            ("scalewise", ["-h"], ["shell", "wm", "density", "-h"]),
        ] + ([] if WINDOWS else [("cargodrop", ["/?"], ["install", "-t", "/?"])])
        for program, args, adb in cases:
            with self.subTest(program=program, args=args):
                run = self.run_program(program, *args)
                self.assertIn(marker("adb", *adb), run.out)
                self.assertEqual(run.status, 0)


if __name__ == "__main__":
    unittest.main()
