"""What the release tests share: where the artifacts are, their names, and the programs."""
import email.utils
import os
import re
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "process"))
from programs import PROGRAMS  # noqa: E402

DIST = os.environ.get("SUITE_DIST", os.path.join(HERE, "../../dist"))
VERSION = os.environ.get("SUITE_VERSION", "")
PACKAGE = "android-console-suite"
DEB = os.path.join(DIST, f"{PACKAGE}_{VERSION}_amd64.deb")
ZIP_FOLDER = f"{PACKAGE}-{VERSION}-windows-x64"
ZIP = os.path.join(DIST, ZIP_FOLDER + ".zip")
WINDOWS = os.environ.get("SUITE_DIST_WINDOWS", "1") == "1"

# Each program's synopsis in its man page, in the table's order; where the program has a usage
# line (expected.USAGES), that line is the synopsis.
SYNOPSES = {p.name: p.synopsis for p in PROGRAMS}

def release_date():
    """The date of the newest entry in packaging/debian/changelog, as the man pages show it."""
    with open(os.path.join(HERE, "..", "..", "packaging", "debian", "changelog"), encoding="utf-8") as f:
        trailer = re.search(r"^ -- .+>  (.+)$", f.read(), re.M).group(1)
    return email.utils.parsedate_to_datetime(trailer).strftime("%Y-%m-%d")


def require(path, what):
    """The artifacts come from make dist; a missing one is a failure, not a skip."""
    if not os.path.exists(path):
        raise AssertionError(f"{what} {path} is missing: run make dist (make test runs it)")


class ReleaseTest(unittest.TestCase):
    maxDiff = None

    @classmethod
    def setUpClass(cls):
        if not VERSION:
            raise AssertionError("SUITE_VERSION is not set (the tests take it from CMake)")
