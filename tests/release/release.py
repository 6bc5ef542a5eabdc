"""What the release tests share: where the artifacts are, their names, and the programs."""
import email.utils
import os
import re
import shutil
import subprocess
import sys
import tempfile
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

def released():
    """The date and time of the newest entry in packaging/debian/changelog."""
    with open(os.path.join(HERE, "..", "..", "packaging", "debian", "changelog"), encoding="utf-8") as f:
        trailer = re.search(r"^ -- .+>  (.+)$", f.read(), re.M).group(1)
    return email.utils.parsedate_to_datetime(trailer)


def release_date():
    """The date of the newest changelog entry, as the man pages show it."""
    return released().strftime("%Y-%m-%d")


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


class ThrowawayRoot:
    """Overlays of this machine's /usr, /etc and dpkg's folders over folders of a scratch top,
    mounted afresh in a mount namespace of each command's own: what one command writes there
    stays in the top for the next, and the machine's own folders never change. refusal() says
    why there is none here (not root; a chroot whose / is no mount point, where unshare cannot
    make the namespace's mounts private; no overlay mounts), or None."""

    FOLDERS = ("/usr", "/etc", "/var/lib/dpkg", "/var/log", "/var/cache")

    def __init__(self):
        self.top = tempfile.mkdtemp(prefix="throwaway-root-")
        self.mounts = []
        for n, folder in enumerate(self.FOLDERS):
            upper, work = os.path.join(self.top, f"{n}-upper"), os.path.join(self.top, f"{n}-work")
            os.mkdir(upper)
            os.mkdir(work)
            self.mounts.append(f'mount -t overlay overlay -o "lowerdir={folder},upperdir={upper},workdir={work}" {folder}')

    def close(self):
        shutil.rmtree(self.top, ignore_errors=True)

    def run(self, argv, **options):
        """argv inside the root: its result, as subprocess.run gives it."""
        script = " && ".join(self.mounts + ['exec "$@"'])
        return subprocess.run(["unshare", "--mount", "--propagation", "private", "sh", "-c", script, "sh", *argv],
                              capture_output=True, timeout=options.pop("timeout", 240), **options)

    def refusal(self):
        if os.geteuid() != 0:
            return "mounts in a namespace of the test's own need root"
        if not shutil.which("unshare"):
            return "no unshare here"
        probe = self.run(["true"], text=True)
        if probe.returncode != 0:
            return f"no mount namespace with overlays here: {probe.stderr.strip()}"
        return None

    def exists(self, path):
        return self.run(["test", "-e", path]).returncode == 0

    def read(self, path):
        run = self.run(["cat", path])
        if run.returncode != 0:
            raise AssertionError(f"{path} in the throw-away root: {run.stderr.decode()}")
        return run.stdout
