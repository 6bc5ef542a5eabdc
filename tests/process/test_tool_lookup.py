"""Where a program's tools come from. On POSIX a tool name is looked up in the entries of PATH
alone, as a shell does, so an executable named adb that merely lies in the current folder (say,
from an unpacked archive) never runs unless PATH asks for the folder. Windows keeps its own
rule: the current folder first."""
import os
import shutil
import unittest

from expected import CLOSE, OPEN
from test_cargodrop import cargodrop_message
from process_test import ProcessTest
from processes import marker, not_found
from target import EXE, PAUSE, STANDIN, WINDOWS

# A planted tool that says so, told apart from the stand-ins on PATH.
PLANTED = "planted adb\n"
PLANTED_SCRIPT = "#!/bin/sh\necho planted adb\n"
EXPECTED_RUN = marker("adb", "install", "-t", "demo.apk")


def transcript(tool_output):
    return OPEN + cargodrop_message("demo.apk") + tool_output + CLOSE + PAUSE


class ToolLookup(ProcessTest):
    def plant_adb(self):
        """An executable adb in the current folder."""
        if WINDOWS:
            shutil.copy(STANDIN, self.scratch.path("adb" + EXE))
        else:
            planted = self.scratch.path("adb")
            with open(planted, "w") as f:
                f.write(PLANTED_SCRIPT)
            os.chmod(planted, 0o755)

    def test_posix_path_alone(self):
        if WINDOWS:
            self.skipTest("on Windows the current folder is searched first, as cmd does")
        cases = [
            # what PATH holds (the stand-ins' folder is "tools"), what the run shows, error stream
            ("only the folder holds adb", ["empty"], "", not_found("adb install -t demo.apk")),
            ("PATH's adb wins over the folder's", ["tools"], EXPECTED_RUN, ""),
            ("'.' in PATH asks for the folder", [".", "tools"], PLANTED, ""),
            ("an empty entry is the folder too", ["", "tools"], PLANTED, ""),
            ("'.' after the tools", ["tools", "."], EXPECTED_RUN, ""),
        ]
        for case, entries, tool_output, err in cases:
            with self.subTest(case), self.fresh_scratch():
                self.plant_adb()
                empty = os.path.join(self.scratch.dir, "empty")
                os.makedirs(empty, exist_ok=True)
                folders = {"tools": self.scratch.tools, "empty": empty}
                path = ":".join(folders.get(e, e) for e in entries)
                self.assertRun(self.run_program("cargodrop", "demo.apk", path=path), transcript(tool_output), err=err)

    def test_windows_searches_the_current_folder_first(self):
        if not WINDOWS:
            self.skipTest("the current folder is searched first only on Windows")
        with self.fresh_scratch(tools=()):
            self.plant_adb()
            self.assertRun(self.run_program("cargodrop", "demo.apk"), transcript(EXPECTED_RUN))


if __name__ == "__main__":
    unittest.main()
