"""Build and install values are data: an apksigner.jar path, a PREFIX or a DESTDIR holding
the shell's and CMake's own characters gives exactly that path, and runs nothing; and the
install under /usr makes the key where the programs installed there look for it."""
import os
import re
import shutil
import subprocess
import tempfile
import unittest

from release import ReleaseTest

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


@unittest.skipUnless(os.geteuid() == 0, "installing under /usr, in a mount namespace of its own, needs root")
class InstalledUnderUsr(InstallTest):
    """A make install PREFIX=/usr without DESTDIR, into overlays of /usr and /etc in a mount
    namespace of the test's own, so that this machine's folders stay as they are."""

    def test_the_key_goes_where_the_installed_programs_look(self):
        top = tempfile.mkdtemp(prefix="usr-")
        self.addCleanup(shutil.rmtree, top, True)
        for name in ("usr", "usr-work", "etc", "etc-work"):
            os.mkdir(os.path.join(top, name))
        with Scratch() as scratch:
            script = (f'mount -t overlay overlay -o "lowerdir=/usr,upperdir={top}/usr,workdir={top}/usr-work" /usr &&'
                      f' mount -t overlay overlay -o "lowerdir=/etc,upperdir={top}/etc,workdir={top}/etc-work" /etc &&'
                      f' cmake --install "$0" --prefix /usr --strip >/dev/null &&'
                      f' cd "$1" && PATH="$2" /usr/bin/quillmark demo.apk out.apk </dev/null')
            run = subprocess.run(["unshare", "--mount", "--propagation", "private", "sh", "-c", script, BUILD,
                                  scratch.work, scratch.tools], capture_output=True, text=True, timeout=240,
                                 env={k: v for k, v in os.environ.items() if k != "DESTDIR"})
        if "mount" in run.stderr and run.returncode != 0 and not os.path.exists(f"{top}/usr/bin"):
            self.skipTest(f"no overlay mount here: {run.stderr.strip()}")
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        keys = "/etc/android-console-suite"
        self.assertEqual(sorted(os.listdir(top + keys)), ["testkey.pk8", "testkey.x509.pem"])
        self.assertFalse(os.path.exists(f"{top}/usr/etc"), "a key folder under /usr")
        self.assertIn(marker("java", "-jar", JAR, "sign", "--key", f"{keys}/testkey.pk8", "--cert",
                             f"{keys}/testkey.x509.pem", "--out", "out.apk", "align/demo.apk"), run.stdout)


if __name__ == "__main__":
    unittest.main()
