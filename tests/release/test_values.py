"""Build and install values are data: an apksigner.jar path, a PREFIX or a DESTDIR holding
the shell's and CMake's own characters gives exactly that path, and runs nothing; and the
install under /usr (in a throw-away root) makes the key where the programs installed there
look for it."""
import os
import re
import shutil
import subprocess
import tempfile
import unittest

from release import ReleaseTest, ThrowawayRoot

from processes import marker  # noqa: E402  (after release, which puts tests/process on the path)
from scratch import Scratch  # noqa: E402
from test_install import BUILD, JAR, REPO, InstallTest, entries  # noqa: E402

# Every character that the shell or CMake reads as its own.
ODD = "a;b \"q\" 's $HOME `x` $(x) c\\d-e"


class JarPath(ReleaseTest):
    def test_a_jar_path_of_any_characters_builds_and_reaches_java_as_one_argument(self):
        top = tempfile.mkdtemp(prefix="jar-")
        self.addCleanup(shutil.rmtree, top, True)
        jar = os.path.join(top, ODD, "apksigner.jar")
        os.makedirs(os.path.dirname(jar))
        open(jar, "wb").close()
        build = os.path.join(top, "build")
        for step in (["cmake", "-S", REPO, "-B", build, "-G", "Ninja", "-DBUILD_TESTING=OFF",
                      "-DCMAKE_BUILD_TYPE=Release", f"-DSUITE_APKSIGNER_JAR={jar}"],
                     ["cmake", "--build", build, "--target", "quillmark"]):
            run = subprocess.run(step, capture_output=True, text=True, timeout=280)
            self.assertEqual(run.returncode, 0, run.stdout[-3000:] + run.stderr)
        with Scratch() as scratch:
            for name in ("testkey.pk8", "testkey.x509.pem"):
                open(scratch.path(name), "wb").close()
            run = scratch.run("quillmark", "demo.apk", "out.apk", folder=os.path.join(build, "bin"))
        self.assertIn(marker("java", "-jar", jar, "sign", "--key", "testkey.pk8", "--cert", "testkey.x509.pem",
                             "--out", "out.apk", "align/demo.apk"), run.out)
        # and the man pages name it as it is
        shown = subprocess.run(["man", "--warnings", "-l", os.path.join(build, "man", "quillmark.1")],
                               capture_output=True, text=True, timeout=60,
                               env={**os.environ, "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8", "MANWIDTH": "400",
                                    "MAN_KEEP_FORMATTING": "", "MANPAGER": "cat"})
        self.assertEqual(shown.stderr, "")
        self.assertIn(f" {jar} ", re.sub(r".\x08", "", shown.stdout))


class InstallPlaces(InstallTest):
    def test_make_install_and_uninstall_take_prefix_and_destdir_as_given_and_run_nothing(self):
        top = tempfile.mkdtemp(prefix="values-")
        self.addCleanup(shutil.rmtree, top, True)
        ran = [os.path.join(top, f"ran{n}") for n in range(4)]
        # Each would make its file in `top` if a shell read it as code.
        prefix = f"/opt/p`touch {ran[0]}` $(touch {ran[1]}) 'q' \"r\""
        destdir = os.path.join(top, f"d $(touch {ran[2]})`touch {ran[3]}`'\"")
        os.makedirs(destdir)
        make = ["make", "--no-print-directory", "-C", REPO, f"BUILD={BUILD}", f"PREFIX={prefix}", f"DESTDIR={destdir}"]
        # -o build: the build tree is the tests' own, and made already.
        run = subprocess.run([*make, "-o", "build", "install"], capture_output=True, text=True, timeout=120)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertTrue(os.path.isfile(destdir + prefix + "/bin/quillmark"))
        self.assertEqual(os.listdir(destdir), ["opt"])
        run = subprocess.run([*make, "uninstall"], capture_output=True, text=True, timeout=120)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertEqual(entries(destdir), {})
        self.assertEqual([r for r in ran if os.path.exists(r)], [], "a value ran as a command")


class InstalledUnderUsr(InstallTest):
    """A make install PREFIX=/usr without DESTDIR, into a throw-away root over this machine's
    /usr and /etc, so that this machine's folders stay as they are."""

    def test_the_key_goes_where_the_installed_programs_look(self):
        root = ThrowawayRoot()
        self.addCleanup(root.close)
        why = root.refusal()
        if why:
            self.skipTest(why)
        keys = "/etc/android-console-suite"
        with Scratch() as scratch:
            # As on a machine without the suite's key, whatever this one has.
            script = (f'rm -rf {keys} && cmake --install "$0" --prefix /usr --strip >/dev/null &&'
                      f' ls {keys} && test ! -e /usr/etc/android-console-suite &&'
                      f' cd "$1" && PATH="$2" /usr/bin/quillmark demo.apk out.apk </dev/null')
            run = root.run(["sh", "-c", script, BUILD, scratch.work, scratch.tools], text=True,
                           env={k: v for k, v in os.environ.items() if k != "DESTDIR"})
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertTrue(run.stdout.startswith("testkey.pk8\ntestkey.x509.pem\n"), run.stdout)
        self.assertIn(marker("java", "-jar", JAR, "sign", "--key", f"{keys}/testkey.pk8", "--cert",
                             f"{keys}/testkey.x509.pem", "--out", "out.apk", "align/demo.apk"), run.stdout)


if __name__ == "__main__":
    unittest.main()
