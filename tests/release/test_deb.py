"""The Debian package in dist/: control fields, file list, the unpacked programs, lintian,
the man pages, and the checksums of the release."""
import gzip
import os
import re
import shutil
import subprocess
import tarfile
import tempfile
import unittest

from release import (DEB, DIST, PACKAGE, PROGRAMS, SYNOPSES, VERSION, WINDOWS, ZIP, ReleaseTest, ThrowawayRoot,
                     release_date, released, require)

from expected import USAGES  # noqa: E402  (after release, which puts tests/process on the path)
from processes import marker  # noqa: E402
from scratch import Scratch  # noqa: E402
from signing_support import certificate_digest  # noqa: E402

REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
DOC = f"usr/share/doc/{PACKAGE}"
COMPLETIONS = "usr/share/bash-completion/completions"
KEY_SCRIPT = f"usr/share/{PACKAGE}/make-test-key.sh"
KEYS = f"/etc/{PACKAGE}"


def deb(option, *fields):
    return subprocess.run(["dpkg-deb", option, DEB, *fields], capture_output=True, text=True, check=True).stdout


class PackageTest(ReleaseTest):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        require(DEB, "the Debian package")


class ControlFields(PackageTest):
    def test_fields(self):
        fields = dict(re.findall(r"^([A-Za-z-]+): (.*)$", deb("-f"), re.M))
        for name, value in [("Package", PACKAGE), ("Version", VERSION), ("Architecture", "amd64"),
                            ("Section", "devel"), ("Priority", "optional")]:
            with self.subTest(field=name):
                self.assertEqual(fields.get(name), value)
        self.assertEqual([d.strip() for d in fields["Depends"].split(",")],
                         ["adb", "zipalign", "apksigner", "default-jre-headless | java-runtime-headless", "openssl"])
        # man and the completion the README promises
        self.assertEqual([d.strip() for d in fields.get("Recommends", "").split(",")], ["man-db", "bash-completion"])
        self.assertRegex(fields["Maintainer"], r"^[^<>]+ <[^@<>]+@[^@<>]+>$")
        self.assertTrue(fields["Description"].strip())

    def test_the_description_lists_each_program_with_its_job(self):
        description = deb("-f", "Description").split("\n")
        listed = [re.fullmatch(r"  (\S+) +(.+)", line) for line in description]
        self.assertEqual([m.groups() for m in listed if m], [(p.name, p.job_en) for p in PROGRAMS])
        self.assertTrue(all(len(line) < 80 for line in description))

    def test_installed_size_covers_the_files(self):
        size_kib = int(deb("-f", "Installed-Size").strip())
        listed = sum(int(line.split()[2]) for line in deb("-c").splitlines())
        self.assertGreaterEqual(size_kib * 1024, listed)


class FileList(PackageTest):
    def test_files_owners_and_modes(self):
        entries, links = {}, {}
        for line in deb("-c").splitlines():
            mode, owner, _, _, _, path = line.split(None, 5)
            path, _, target = path.removeprefix("./").partition(" -> ")
            entries[path] = (mode, owner)
            if target:
                links[path] = target
        files = {p for p, (mode, _) in entries.items() if mode.startswith("-")}
        expected = ({f"usr/bin/{p}" for p in SYNOPSES}
                    | {f"usr/share/man/man1/{p}.1.gz" for p in SYNOPSES}
                    | {f"{COMPLETIONS}/{PACKAGE}"}
                    | {f"{DOC}/{f}" for f in ("README.md.gz", "copyright", "changelog.Debian.gz")}
                    | {f"usr/share/lintian/overrides/{PACKAGE}", KEY_SCRIPT})
        self.assertEqual(files, expected)
        # bash-completion looks for a file named after the command: a relative link each
        self.assertEqual(links, {f"{COMPLETIONS}/{p}": PACKAGE for p in SYNOPSES})
        for path, (mode, owner) in entries.items():
            with self.subTest(path=path):
                self.assertEqual(owner, "root/root")
                wanted = "-rwxr-xr-x" if path.startswith("usr/bin/") or path == KEY_SCRIPT else "-rw-r--r--"
                kind = mode[0]
                self.assertEqual(mode, {"d": "drwxr-xr-x", "l": "lrwxrwxrwx"}.get(kind, wanted))

    def test_maintainer_scripts_and_no_key(self):
        control = tempfile.mkdtemp(prefix="deb-control-")
        self.addCleanup(shutil.rmtree, control, True)
        subprocess.run(["dpkg-deb", "--control", DEB, control], check=True)
        self.assertEqual(sorted(os.listdir(control)), ["control", "md5sums", "postinst", "postrm"])
        for script in ("postinst", "postrm"):
            self.assertTrue(os.access(os.path.join(control, script), os.X_OK), script)
        listed = deb("-c") + "\n".join(os.listdir(control))
        self.assertNotIn("testkey", listed, "a key in the package")


class UnpackedPackage(PackageTest):
    """The package unpacked into a scratch root."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.root = tempfile.mkdtemp(prefix="deb-root-")
        subprocess.run(["dpkg", "-x", DEB, cls.root], check=True)
        cls.bin = os.path.join(cls.root, "usr/bin")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root, ignore_errors=True)


class Unpacked(UnpackedPackage):
    """The programs run from the unpacked root, with stand-in tools."""

    def setUp(self):
        self.scratch = self.enterContext(Scratch())

    def test_airtether_runs_adb_once(self):
        run = self.scratch.run("airtether", "192.0.2.10", ":5555", folder=self.bin)
        self.assertEqual(run.status, 0, run.err)
        self.assertEqual(run.out.count("<adb>"), 1, run.out)
        self.assertIn(marker("adb", "connect", "192.0.2.10:5555"), run.out)

    def test_cargodrop_installs_through_adb(self):
        run = self.scratch.run("cargodrop", "DEV01", "my apps/demo.apk", folder=self.bin)
        self.assertEqual(run.status, 0, run.err)
        self.assertIn(marker("adb", "-s", "DEV01", "install", "-t", "my apps/demo.apk"), run.out)

    def test_too_few_arguments_give_the_synopsis_of_the_man_page(self):
        for program, usage in USAGES.items():
            with self.subTest(program=program):
                self.assertEqual(usage.split("\n")[0], "用法: " + SYNOPSES[program])
                run = self.scratch.run(program, folder=self.bin)
                self.assertEqual(run.status, 2)
                self.assertEqual(run.err, usage)
                self.assertNotIn("<adb>", run.out)

    def test_changelog_names_this_version(self):
        with gzip.open(os.path.join(self.root, DOC, "changelog.Debian.gz"), "rt") as f:
            first = f.readline()
        self.assertTrue(first.startswith(f"{PACKAGE} ({VERSION}) "), first)

    def test_copyright_names_the_suite_and_no_licence(self):
        with open(os.path.join(self.root, DOC, "copyright"), encoding="utf-8") as f:
            text = f.read()
        self.assertIn("Android console suite", text)
        self.assertRegex(text, r"Copyright \d{4} \S")
        self.assertIn("No licence has been chosen", text)


class ManPages(UnpackedPackage):
    def render(self, program):
        page = os.path.join(self.root, f"usr/share/man/man1/{program}.1.gz")
        return subprocess.run(["man", "--warnings", "-l", page], capture_output=True, timeout=60,
                              env={**os.environ, "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8",
                                   "MANWIDTH": "200", "MAN_KEEP_FORMATTING": "", "MANPAGER": "cat"})

    def test_every_page_renders_without_warnings(self):
        for program, synopsis in SYNOPSES.items():
            with self.subTest(program=program):
                shown = self.render(program)
                self.assertEqual(shown.stderr.decode(), "")
                self.assertEqual(shown.returncode, 0)
                text = re.sub(r".\x08", "", shown.stdout.decode())
                sections = dict(re.findall(r"^([A-Z][A-Z ]+)\n((?:(?: .*)?\n)*)", text, re.M))
                for name in ("NAME", "SYNOPSIS", "DESCRIPTION", "FILES", "EXIT STATUS", "ENVIRONMENT", "EXAMPLES",
                             "SEE ALSO"):
                    self.assertTrue(sections.get(name, "").strip(), f"{name} is empty or missing")
                self.assertEqual(sections["SYNOPSIS"].split("\n")[0].strip(), synopsis)
                self.assertRegex(sections["NAME"].strip(), rf"^{program} - \S")
                self.assertRegex(text, rf"\n{PACKAGE} {VERSION} +{release_date()} +{program.upper()}\(1\)\n")
                statuses = re.findall(r"^ {7}(\d)\b", sections["EXIT STATUS"], re.M)
                self.assertEqual(statuses[0], "0")
                self.assertLessEqual(set(statuses), {"0", "1", "2"})
                self.assertIn("0 does not mean that", " ".join(sections["EXIT STATUS"].split()))
                environment = " ".join(sections["ENVIRONMENT"].split())
                self.assertIn("PATH", environment)
                if program != "quillmark":
                    self.assertIn("ADB_SERVER_SOCKET, ANDROID_ADB_SERVER_PORT Read by adb", environment)
                see_also = re.findall(r"(\w+)\(1\)", sections["SEE ALSO"])
                self.assertEqual(see_also, ["adb", "apksigner", "zipalign"] + [p for p in sorted(SYNOPSES) if p != program])


@unittest.skipUnless(os.geteuid() == 0, "installing the package with dpkg needs root")
class InstalledOnThisMachine(PackageTest):
    """The package installed with dpkg as onto this machine, whose tools (the package's
    dependencies) the tests use already, but into a throw-away root over it, so that this
    machine's dpkg database and /etc stay as they are: the key made at install, readable by
    everyone; a sample signed from an empty folder with the real tools; the key kept by a
    second install and by a remove, and gone after the purge."""

    def setUp(self):
        self.root = ThrowawayRoot()
        self.addCleanup(self.root.close)
        why = self.root.refusal()
        if why:
            self.skipTest(why)

    def dpkg(self, *args):
        return self.root.run(["dpkg", *args], text=True, env={**os.environ, "DEBIAN_FRONTEND": "noninteractive"})

    def test_signs_out_of_the_box_and_the_purge_removes_the_key(self):
        # As on a machine without the suite: the package, and a key made by hand, gone first.
        run = self.root.run(["sh", "-c", f"dpkg --purge {PACKAGE} >/dev/null 2>&1; rm -rf {KEYS}"])
        self.assertEqual(run.returncode, 0, run.stderr)
        run = self.dpkg("--install", DEB)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        key, cert = os.path.join(KEYS, "testkey.pk8"), os.path.join(KEYS, "testkey.x509.pem")
        modes = self.root.run(["stat", "-c", "%a", key, cert], text=True)
        self.assertEqual(modes.stdout.split(), ["644", "644"], modes.stderr)
        made = self.root.read(key)
        shown = tempfile.mkdtemp(prefix="cert-")
        self.addCleanup(shutil.rmtree, shown, True)
        with open(os.path.join(shown, "cert.pem"), "wb") as f:
            f.write(self.root.read(cert))
        digest = certificate_digest(os.path.join(shown, "cert.pem"))

        sample = tempfile.mkdtemp(prefix="sample-")
        empty = tempfile.mkdtemp(prefix="empty-")
        for folder in (sample, empty):
            self.addCleanup(shutil.rmtree, folder, True)
        package = os.path.join(sample, "sample.apk")
        subprocess.run([os.path.join(REPO, "scripts", "make-sample-apk.sh"), package], check=True,
                       capture_output=True, timeout=60)
        run = self.root.run(["/usr/bin/quillmark", package, "signed.apk"], cwd=empty, input=b"\n",
                            env={"PATH": "/usr/bin:/bin", "LANG": "C.UTF-8", "HOME": empty}, timeout=120)
        self.assertEqual((run.returncode, run.stderr.decode()), (0, ""), run.stdout.decode())
        self.assertIn(f"{package} --签名成功! ", run.stdout.decode())
        verdict = subprocess.run(["apksigner", "verify", "--print-certs", os.path.join(empty, "signed.apk")],
                                 capture_output=True, text=True, timeout=120)
        self.assertEqual(verdict.returncode, 0, verdict.stdout + verdict.stderr)
        self.assertIn(f"Signer #1 certificate SHA-256 digest: {digest}\n", verdict.stdout)

        run = self.dpkg("--install", DEB)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertEqual(self.root.read(key), made, "a second install replaced the key")

        # A remove keeps the machine's key for the next install; only the purge takes it.
        run = self.dpkg("--remove", PACKAGE)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertFalse(self.root.exists("/usr/bin/quillmark"))
        self.assertEqual(self.root.read(key), made, "the remove took the key")
        run = self.dpkg("--purge", PACKAGE)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertFalse(self.root.exists(KEYS), "the key outlived the purge")
        self.assertFalse(self.root.exists("/usr/bin/quillmark"))

    def test_this_machine_is_as_it_was(self):
        def package_status(runner):
            return runner(["dpkg-query", "-W", "-f", "${db:Status-Status}", PACKAGE], text=True).stdout

        here = lambda argv, **options: subprocess.run(argv, capture_output=True, timeout=60, **options)
        before = package_status(here), os.path.lexists(KEYS)
        run = self.dpkg("--install", DEB)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertEqual(package_status(self.root.run), "installed")
        self.assertEqual((package_status(here), os.path.lexists(KEYS)), before,
                         f"the install changed this machine's dpkg database or {KEYS}")


class Lintian(PackageTest):
    def test_no_error_or_warning_and_every_info_tag_in_hacking(self):
        run = subprocess.run(["lintian", "--info", "--pedantic", "--fail-on", "error,warning", DEB],
                             capture_output=True, text=True, timeout=240)
        self.assertEqual([l for l in run.stdout.splitlines() if l[:2] in ("E:", "W:")], [])
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        with open(os.path.join(os.path.dirname(DIST), "HACKING.md"), encoding="utf-8") as f:
            hacking = f.read()
        for tag in re.findall(r"^[IP]: \S+: (\S+)", run.stdout, re.M):
            self.assertIn(f"`{tag}`", hacking, "an info tag HACKING.md does not list")


class Readme(ReleaseTest):
    def test_install_commands_name_this_version(self):
        with open(os.path.join(os.path.dirname(DIST), "README.md"), encoding="utf-8") as f:
            readme = f.read()
        self.assertIn(f"sudo apt install ./dist/{os.path.basename(DEB)}\n", readme)
        self.assertIn(f"unzip `{os.path.basename(ZIP)}`", readme)


class FileTimes(PackageTest):
    def test_every_file_has_the_time_of_the_newest_changelog_entry(self):
        # The tree's own date, with git or without, unless make dist was given another.
        wanted = int(os.environ.get("SOURCE_DATE_EPOCH") or released().timestamp())
        with subprocess.Popen(["dpkg-deb", "--fsys-tarfile", DEB], stdout=subprocess.PIPE) as proc:
            with tarfile.open(fileobj=proc.stdout, mode="r|") as archive:
                times = {member.name: member.mtime for member in archive}
        self.assertTrue(times)
        self.assertEqual({name: t for name, t in times.items() if t != wanted}, {})


class Checksums(PackageTest):
    def test_sums_cover_the_release_and_match(self):
        with open(os.path.join(DIST, "SHA256SUMS"), encoding="utf-8") as f:
            names = sorted(line.split()[1].lstrip("*") for line in f)
        wanted = [os.path.basename(DEB)] + ([os.path.basename(ZIP)] if WINDOWS else [])
        self.assertEqual(names, sorted(wanted))
        check = subprocess.run(["sha256sum", "--check", "--strict", "SHA256SUMS"], cwd=DIST,
                               capture_output=True, text=True)
        self.assertEqual(check.returncode, 0, check.stdout + check.stderr)


if __name__ == "__main__":
    unittest.main()
