"""scripts/wine.sh, the way to run a program of the Windows build by hand: as a new user would,
in a fresh HOME with a locale of their own and a WINEPREFIX of their own set, it makes the
project's prefix under zh_CN.UTF-8, and the terminal shows the program's Chinese and nothing
of Wine's."""
import os
import shutil
import subprocess
import tempfile
import time
import unittest

from test_devprobe import DEVPROBE_ROWS, devprobe_report
from process_test import ProcessTest
from processes import marker
from target import BIN, HERE, PAUSE, WINDOWS
from terminal import Terminal
from wine import windows_path

try:
    from screen import shown, trimmed
except ImportError:
    shown = None

SCRIPT = os.path.join(HERE, "..", "..", "scripts", "wine.sh")
WINESERVER = os.environ.get("SUITE_WINESERVER", "wineserver")


@unittest.skipUnless(WINDOWS, "the Windows build under Wine: the Windows run has this case")
class WineByHand(ProcessTest):
    def setUp(self):
        if shown is None:
            self.skipTest("no terminal emulator: python3-pyte is missing (scripts/install-deps.sh installs it)")
        super().setUp()
        self.top = tempfile.mkdtemp(prefix="by-hand-")
        self.addCleanup(shutil.rmtree, self.top, True)

    def test_devprobe_shows_its_chinese_in_a_prefix_made_for_it_and_no_wine_message(self):
        home = os.path.join(self.top, "home")
        os.mkdir(home)
        prefix = os.path.join(self.top, "wineprefix")
        env = {"PATH": "/usr/local/bin:/usr/bin:/bin", "HOME": home, "TERM": "xterm", "LANG": "en_US.UTF-8",
               "WINEPREFIX": os.path.join(home, ".wine"), "SUITE_WINEPREFIX": prefix,
               "WINEPATH": windows_path(self.scratch.tools)}
        self.addCleanup(subprocess.run, [WINESERVER, "-k"], env={**env, "WINEPREFIX": prefix},
                        capture_output=True, timeout=60)
        answers = [marker("adb", "shell", *words) for _, _, words in DEVPROBE_ROWS]
        expected = trimmed((devprobe_report(None, answers) + PAUSE).split("\n"))
        # The first start makes the prefix, which takes a while under load; the second comes
        # after Wine's server has ended, when Wine starts its services again.
        for start in ("with a new prefix", "after the server ended"):
            with self.subTest(start):
                term = Terminal(self, [SCRIPT, os.path.join(os.path.abspath(BIN), "devprobe.exe")], env=env,
                                cwd=self.scratch.work)
                term.read_until(PAUSE.strip(), timeout=240)
                time.sleep(1)
                term.type("x")
                self.assertEqual(term.finish(timeout=30), 0, term.transcript())
                self.assertEqual(shown(term.seen, rows=100), expected)
                subprocess.run([WINESERVER, "-w"], env={**env, "WINEPREFIX": prefix}, capture_output=True, timeout=60)

        self.assertFalse(os.path.exists(env["WINEPREFIX"]), "the user's own prefix was used")
        self.assertEqual(os.listdir(home), [], "Wine wrote into the user's HOME")
        with open(os.path.join(prefix, "system.reg"), encoding="utf-8", errors="replace") as f:
            self.assertIn('"ACP"="936"', f.read())


if __name__ == "__main__":
    unittest.main()
