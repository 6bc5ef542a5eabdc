"""make install: cmake --install of the build tree, under a prefix and below DESTDIR; and
make uninstall, which takes back exactly that."""
import os
import re
import shutil
import stat
import subprocess
import tempfile
import unittest

from release import SYNOPSES, VERSION, ReleaseTest, release_date

from processes import marker  # noqa: E402  (after release, which puts tests/process on the path)
from scratch import Scratch  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.abspath(os.path.join(HERE, "..", ".."))
BUILD = os.path.abspath(os.environ.get("SUITE_BUILD", os.path.join(REPO, "build")))
COMPLETIONS = "share/bash-completion/completions"
COMPLETION = "android-console-suite"
SCRIPT = "share/android-console-suite/make-test-key.sh"
JAR = os.environ.get("SUITE_APKSIGNER_JAR", "/usr/share/java/apksigner.jar")
# What make install records in the build tree for make uninstall, one folder per place; a
# developer's own installs must still be undone after the tests.
RECORDS = os.path.join(BUILD, "installs")


def entries(root):
    """Everything under root: folders end in '/', links map to their target, files to None."""
    found = {}
    for here, dirs, files in os.walk(root):
        for name in dirs + files:
            path = os.path.join(here, name)
            relative = os.path.relpath(path, root)
            if os.path.islink(path):
                found[relative] = os.readlink(path)
            else:
                found[relative + ("/" if os.path.isdir(path) else "")] = None
    return found


class InstallTest(ReleaseTest):
    """Installs from the build tree; the records of the developer's own installs are kept."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.kept = os.path.join(tempfile.mkdtemp(prefix="install-records-"), "installs")
        if os.path.exists(RECORDS):
            shutil.copytree(RECORDS, cls.kept, symlinks=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(RECORDS, ignore_errors=True)
        if os.path.exists(cls.kept):
            shutil.copytree(cls.kept, RECORDS, symlinks=True)
        shutil.rmtree(os.path.dirname(cls.kept), ignore_errors=True)

    def destdir(self):
        destdir = tempfile.mkdtemp(prefix="destdir-")
        self.addCleanup(shutil.rmtree, destdir, True)
        return destdir

    def install(self, prefix, destdir=None):
        destdir = destdir or self.destdir()
        run = subprocess.run(["cmake", "--install", BUILD, "--prefix", prefix, "--strip"],
                             env={**os.environ, "DESTDIR": destdir}, capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        return destdir

    def uninstall(self, prefix, destdir, *more):
        return subprocess.run(["make", "--no-print-directory", "-C", REPO, "uninstall", f"BUILD={BUILD}",
                               f"PREFIX={prefix}", f"DESTDIR={destdir}", *more],
                              capture_output=True, text=True, timeout=60)


class Install(InstallTest):
    def test_programs_man_pages_and_completion_under_the_prefix_below_destdir(self):
        for prefix in ("/usr/local", "/opt/android console suite"):
            with self.subTest(prefix=prefix):
                destdir = self.install(prefix)
                root = destdir + prefix
                found = {path: target for path, target in entries(root).items() if not path.endswith("/")}
                self.assertEqual(found, {**{f"bin/{p}": None for p in SYNOPSES},
                                         **{f"share/man/man1/{p}.1": None for p in SYNOPSES},
                                         **{f"{COMPLETIONS}/{p}": COMPLETION for p in SYNOPSES},
                                         f"{COMPLETIONS}/{COMPLETION}": None, SCRIPT: None})
                self.assertTrue(os.access(f"{root}/{SCRIPT}", os.X_OK))
                self.assertEqual(os.listdir(destdir), [prefix.split("/")[1]], "nothing beside the prefix")
                for program in SYNOPSES:
                    self.assertTrue(os.access(f"{root}/bin/{program}", os.X_OK), program)
                    with open(f"{root}/share/man/man1/{program}.1", encoding="utf-8") as f:
                        page = f.read()
                    self.assertIn(f'\n.TH {program.upper()} 1 "{release_date()}" "android-console-suite {VERSION}"',
                                  page)
                    self.assertNotIn("@", page.split("\n")[1], "a placeholder left in the .TH line")

    def test_the_completion_link_bash_completion_loads_registers_every_program(self):
        root = self.install("/usr/local") + "/usr/local"
        # as bash-completion does on the first Tab: source the file named after the command
        run = subprocess.run(["bash", "--norc", "--noprofile", "-c", 'source "$0" && complete -p',
                              f"{root}/{COMPLETIONS}/cargodrop"], capture_output=True, text=True, timeout=30)
        self.assertEqual(run.stderr, "")
        self.assertEqual(sorted(run.stdout.splitlines()),
                         sorted(f"complete -F _android_console_suite {p}" for p in SYNOPSES))

    def test_uninstall_takes_back_exactly_what_install_put(self):
        cases = [
            # prefix, where its test-key folder is
            ("/usr/local", "/usr/local/etc/android-console-suite"),
            ("/opt/android console suite", "/opt/android console suite/etc/android-console-suite"),
            ("/usr", "/etc/android-console-suite"),
        ]
        for prefix, keys in cases:
            with self.subTest(prefix=prefix):
                destdir = self.destdir()
                # What was there before: a file of someone else's in a folder the install also
                # writes to, an empty folder it writes to, and keys made by hand.
                mine = f"{destdir}{prefix}/share/man/man1/other.1"
                os.makedirs(os.path.dirname(mine))
                with open(mine, "w", encoding="utf-8") as f:
                    f.write(".TH OTHER 1\n")
                os.makedirs(f"{destdir}{prefix}/{COMPLETIONS}")
                os.makedirs(destdir + keys)
                with open(f"{destdir}{keys}/testkey.pk8", "wb") as f:
                    f.write(b"key")
                before = entries(destdir)

                self.install(prefix, destdir)
                installed = entries(destdir)
                self.assertIn(f"{prefix[1:]}/bin/quillmark", installed)
                elsewhere = self.uninstall("/usr/local" if prefix != "/usr/local" else "/usr", destdir)
                self.assertNotEqual(elsewhere.returncode, 0, elsewhere.stderr)
                self.assertRegex(elsewhere.stderr, "its installs went to [^;]*" + re.escape(f'"{destdir}{prefix}"'))
                self.assertEqual(entries(destdir), installed, "a refused uninstall removed something")

                run = self.uninstall(prefix, destdir)
                self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
                self.assertEqual(entries(destdir), before)

                self.install(prefix, destdir)
                run = self.uninstall(prefix, destdir, "PURGE=1")
                self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
                self.assertEqual(entries(destdir), {k: v for k, v in before.items()
                                                    if not ("/" + k).startswith(keys + "/")})

                again = self.uninstall(prefix, destdir)
                self.assertNotEqual(again.returncode, 0)
                self.assertIn("has no record of a make install", again.stderr)

    def test_a_prefix_is_one_place_with_or_without_a_trailing_slash(self):
        # make install PREFIX=/x/ and make uninstall PREFIX=/x (and the other way round) meet.
        for installed, uninstalled in [("/opt/suite/", "/opt/suite/"), ("/opt/suite/", "/opt/suite"),
                                       ("/opt/suite", "/opt/suite//")]:
            with self.subTest(install=installed, uninstall=uninstalled):
                destdir = self.install(installed)
                run = self.uninstall(uninstalled, destdir)
                self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
                self.assertEqual(entries(destdir), {})

    def test_uninstall_removes_the_folders_the_install_made(self):
        destdir = self.destdir()
        self.install("/opt/suite", destdir)
        self.install("/opt/suite", destdir)  # a second install over the first makes no folder
        run = self.uninstall("/opt/suite", destdir)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertEqual(entries(destdir), {})

    def test_each_place_is_uninstalled_on_its_own_in_either_order(self):
        # prefix, which of two DESTDIRs
        places = [("/usr/local", 0), ("/home/someone/.local", 0), ("/usr/local", 1)]
        for order in ([0, 1, 2], [2, 1, 0], [1, 2, 0]):
            with self.subTest(order=order):
                destdirs = [self.destdir(), self.destdir()]
                # the first place again last: its folders are there by then, and stay recorded
                for prefix, destdir in places + places[:1]:
                    self.install(prefix, destdirs[destdir])
                installed = set(range(len(places)))
                for index in order:
                    prefix, destdir = places[index]
                    run = self.uninstall(prefix, destdirs[destdir])
                    self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
                    installed.discard(index)
                    for other, (other_prefix, other_destdir) in enumerate(places):
                        self.assertEqual(f"{other_prefix[1:]}/bin/quillmark" in entries(destdirs[other_destdir]),
                                         other in installed, f"{places[other]} after uninstalling {places[index]}")
                self.assertEqual([entries(d) for d in destdirs], [{}, {}])

    def test_without_destdir_the_prefixs_key_is_made_once_and_the_programs_find_it(self):
        # Installed for real under a prefix of the test's own, whatever prefix the build tree
        # was configured with; with DESTDIR (above) no key is made.
        top = tempfile.mkdtemp(prefix="install-")
        self.addCleanup(shutil.rmtree, top, True)
        prefix = os.path.join(top, "my prefix")
        keys = os.path.join(prefix, "etc", "android-console-suite")
        without_destdir = {k: v for k, v in os.environ.items() if k != "DESTDIR"}

        def install():
            run = subprocess.run(["cmake", "--install", BUILD, "--prefix", prefix, "--strip"], env=without_destdir,
                                 capture_output=True, text=True)
            self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
            return run

        install()
        made = {}
        for name in ("testkey.pk8", "testkey.x509.pem"):
            path = os.path.join(keys, name)
            self.assertEqual(stat.S_IMODE(os.stat(path).st_mode), 0o644, name)
            with open(path, "rb") as f:
                made[name] = f.read()
        install()
        for name, content in made.items():
            with open(os.path.join(keys, name), "rb") as f:
                self.assertEqual(f.read(), content, f"{name} was replaced")

        with Scratch() as scratch:
            run = scratch.run("quillmark", "demo.apk", "out.apk", folder=os.path.join(prefix, "bin"))
        self.assertIn(marker("java", "-jar", JAR, "sign", "--key", os.path.join(keys, "testkey.pk8"),
                             "--cert", os.path.join(keys, "testkey.x509.pem"), "--out", "out.apk", "align/demo.apk"),
                      run.out)

        # Half a pair is said and left as it is: a new key would not match the other half.
        os.remove(os.path.join(keys, "testkey.x509.pem"))
        self.assertIn("testkey.pk8 exists already", install().stderr)
        self.assertEqual(os.listdir(keys), ["testkey.pk8"])
        with open(os.path.join(keys, "testkey.pk8"), "rb") as f:
            self.assertEqual(f.read(), made["testkey.pk8"])

        # make uninstall keeps the key; a later PURGE=1 of the same place takes it, and the
        # folders the install made for it.
        run = self.uninstall(prefix, "")
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertEqual(entries(top), {"my prefix/": None, "my prefix/etc/": None,
                                        "my prefix/etc/android-console-suite/": None,
                                        "my prefix/etc/android-console-suite/testkey.pk8": None})
        run = self.uninstall(prefix, "", "PURGE=1")
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertEqual(entries(top), {})


class ReadmeLines(InstallTest):
    """The README's make install and make uninstall lines, as written."""

    def lines(self):
        with open(os.path.join(REPO, "README.md"), encoding="utf-8") as f:
            readme = f.read()
        return re.findall(r"^ *((?:sudo )?make (?:install|uninstall)\b[^#\n]*?) *(?:#.*)?$", readme, re.M)

    def test_each_uninstall_line_names_the_prefix_of_an_install_line_above_it(self):
        def prefix(line):
            found = re.search(r"PREFIX=(\S+)", line)
            return found.group(1) if found else "/usr/local"
        installed = set()
        lines = self.lines()
        self.assertTrue(any(" uninstall" in line for line in lines), lines)
        for line in lines:
            if " install" in line:
                installed.add(prefix(line))
            else:
                self.assertIn(prefix(line), installed, f"{line!r}: no make install above it went there")

    def test_the_lines_for_home_leave_home_as_it_was(self):
        home = tempfile.mkdtemp(prefix="home-")
        self.addCleanup(shutil.rmtree, home, True)
        mine = [line for line in self.lines() if '"$HOME/.local"' in line]
        self.assertEqual([line.split()[1] for line in mine], ["install", "uninstall", "uninstall"], mine)
        for line in mine[:1] + mine[2:]:
            # As written, with this build tree, which is made already.
            script = line.replace("make ", 'make --no-print-directory -C "$0" BUILD="$1" -o build ', 1)
            run = subprocess.run(["bash", "-c", script, REPO, BUILD], capture_output=True, text=True, timeout=120,
                                 env={**{k: v for k, v in os.environ.items() if k not in ("DESTDIR", "PREFIX")},
                                      "HOME": home})
            self.assertEqual(run.returncode, 0, line + "\n" + run.stdout + run.stderr)
            if " install" in line:
                self.assertTrue(os.access(os.path.join(home, ".local", "bin", "quillmark"), os.X_OK))
        self.assertEqual(entries(home), {})


if __name__ == "__main__":
    unittest.main()
