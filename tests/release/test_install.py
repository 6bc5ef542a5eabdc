"""make install: cmake --install of the build tree, under a prefix and below DESTDIR."""
import os
import shutil
import subprocess
import tempfile
import unittest

from release import SYNOPSES, VERSION, ReleaseTest

BUILD = os.environ.get("SUITE_BUILD", os.path.join(os.path.dirname(__file__), "../../build"))


class Install(ReleaseTest):
    def install(self, prefix):
        destdir = tempfile.mkdtemp(prefix="destdir-")
        self.addCleanup(shutil.rmtree, destdir, True)
        run = subprocess.run(["cmake", "--install", BUILD, "--prefix", prefix, "--strip"],
                             env={**os.environ, "DESTDIR": destdir}, capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        return destdir

    def test_programs_and_man_pages_under_the_prefix_below_destdir(self):
        for prefix in ("/usr/local", "/opt/android console suite"):
            with self.subTest(prefix=prefix):
                destdir = self.install(prefix)
                root = destdir + prefix
                found = sorted(os.path.relpath(os.path.join(d, f), destdir)
                               for d, _, files in os.walk(destdir) for f in files)
                self.assertEqual(found, sorted([os.path.relpath(root, destdir) + f"/bin/{p}" for p in SYNOPSES] +
                                               [os.path.relpath(root, destdir) + f"/share/man/man1/{p}.1"
                                                for p in SYNOPSES]))
                for program in SYNOPSES:
                    self.assertTrue(os.access(f"{root}/bin/{program}", os.X_OK), program)
                    with open(f"{root}/share/man/man1/{program}.1", encoding="utf-8") as f:
                        page = f.read()
                    self.assertIn(f'"android-console-suite {VERSION}"', page)
                    self.assertNotIn("@PROJECT_VERSION@", page)


if __name__ == "__main__":
    unittest.main()
