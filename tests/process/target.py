"""The build under test and the platform it was built for.

SUITE_TARGET is posix (the default) or windows, whose .exe files run under Wine; SUITE_BIN,
SUITE_STANDIN and SUITE_TESTS say where the programs, the stand-in and the test programs are.
"""
import os

from expected import POSIX_PAUSE, WINDOWS_PAUSE

HERE = os.path.dirname(os.path.abspath(__file__))
BIN = os.environ.get("SUITE_BIN", os.path.join(HERE, "../../build/bin"))
STANDIN = os.environ.get("SUITE_STANDIN", os.path.join(HERE, "../../build/tests/standin"))
TESTS = os.environ.get("SUITE_TESTS", os.path.dirname(STANDIN))

TARGET = os.environ.get("SUITE_TARGET", "posix")
WINDOWS = TARGET == "windows"
SEP = "\\" if WINDOWS else "/"
EXE = ".exe" if WINDOWS else ""

# The interpreter's own texts. Wine's cmd has its own wording, and its pause ends no line.
PAUSE = WINDOWS_PAUSE if WINDOWS else POSIX_PAUSE + "\n"
