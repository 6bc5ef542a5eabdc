"""Where the signing programs find apksigner.jar and the test key pair when the current
directory lacks them. The programs are copied into an installation of the test's own whose
name holds a blank and Chinese: on Linux <prefix>/bin, whose configuration folder is
<prefix>/etc/android-console-suite, with the jar the build was configured with; on Windows a
folder of its own, which is both the second place and the end of PATH for the tools. The
current directory is the scratch work folder, elsewhere."""
import os
import shutil
import unittest

from expected import CLOSE, OPEN, missing_key_hint, signing_start, signing_verdict
from test_quillpush import quillpush_message
from processes import marker, not_found
from scratch import put
from signing_support import (PLACEHOLDERS, RealSigningTest, SigningTest, aligned, certificate_digest, java_run,
                             link_real_tools, received, zipalign_run)
from target import BIN, EXE, PAUSE, SEP, STANDIN, WINDOWS
from wine import windows_path

JAR, KEY, CERT = "apksigner.jar", "testkey.pk8", "testkey.x509.pem"
CONFIGURED_JAR = os.environ.get("SUITE_APKSIGNER_JAR", "/usr/share/java/apksigner.jar")
WINDOWS_MAKE_KEY = ("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 | openssl pkcs8 -topk8 -outform DER "
                    "-nocrypt -out testkey.pk8 && openssl req -x509 -new -key testkey.pk8 -keyform DER -sha256 "
                    "-days 10000 -subj /CN=testkey -out testkey.x509.pem")
PACKAGE = b"package of this build"
SIGNED = "Dist" + SEP + "Signed.apk"
PROGRAMS = ("quillmark", "quillpush", "cargodrop")

# What the stand-in java says when a file that the line names is not there.
NO_JAR = "Error: Unable to access jarfile apksigner.jar\n"
NO_KEY = "apksigner: cannot read testkey.pk8\n"
NO_CERT = "apksigner: cannot read testkey.x509.pem\n"

CASES = [
    # name, in the current directory, in the second place, where the line takes the jar and
    # the key pair from (None: no pair anywhere), what java then says
    ("all here", {JAR, KEY, CERT}, {JAR, KEY, CERT}, "here", "here", ""),
    ("no jar here", {KEY, CERT}, {JAR, KEY, CERT}, "there", "here", ""),
    ("the key only there", {JAR}, {JAR, KEY, CERT}, "here", "there", ""),
    ("one key file here, the pair there", {JAR, KEY}, {KEY, CERT}, "here", "there", ""),
    ("the certificate here, the pair there", {JAR, CERT}, {KEY, CERT}, "here", "there", ""),
    ("one key file here, the other only there", {JAR, KEY}, {CERT}, "here", None, NO_CERT),
    ("no key anywhere", {JAR}, set(), "here", None, NO_KEY),
    ("nothing here", set(), {JAR}, "there", None, NO_KEY),
]
# On Linux the second place always has the configured jar, so this one is for Windows only.
NOTHING_ANYWHERE = ("nothing anywhere", set(), set(), "bare", None, NO_JAR)


class Installed:
    """The signing programs and cargodrop copied into the test's own installation."""

    def __init__(self, scratch):
        if WINDOWS:
            self.bin = self.keys = os.path.join(scratch.dir, "程序 目录")
        else:
            self.prefix = os.path.join(scratch.dir, "前缀 目录")
            self.bin = os.path.join(self.prefix, "bin")
            self.keys = os.path.join(self.prefix, "etc", "android-console-suite")
        os.makedirs(self.bin)
        for program in PROGRAMS:
            shutil.copy(os.path.join(BIN, program + EXE), self.bin)

    def furnish(self, names):
        """Placeholders of these files in the second place (on Linux the jar is the configured one)."""
        put(self.keys, {name: PLACEHOLDERS[name] for name in names if WINDOWS or name != JAR})

    def named(self, name):
        """The second place's file as the tool receives it."""
        if name == JAR and not WINDOWS:
            return CONFIGURED_JAR
        return windows_path(os.path.join(self.keys, name)) if WINDOWS else os.path.join(self.keys, name)

    def hint(self):
        if WINDOWS:
            return missing_key_hint(windows_path(self.keys), WINDOWS_MAKE_KEY)
        script = os.path.join(self.prefix, "share", "android-console-suite", "make-test-key.sh")
        return missing_key_hint(self.keys, f'"{script}" "{self.keys}"')


class SigningFiles(SigningTest):
    @classmethod
    def setUpClass(cls):
        if not WINDOWS and not os.path.isfile(CONFIGURED_JAR):
            raise AssertionError(f"the configured {CONFIGURED_JAR} is missing; scripts/install-deps.sh installs it")

    def setUp(self):
        super().setUp()
        self.installed = Installed(self.scratch)

    def signing(self, output, jar_from, keys_from, java_says, zipalign_said=None):
        """The signing operation's output, and what the error stream gets: the hint when no
        key pair was found, then what java says (it fails whenever it says anything)."""
        def named(name, where):
            return self.installed.named(name) if where == "there" else name
        ok = not java_says
        said = zipalign_run("demo.apk", "demo.apk") if zipalign_said is None else zipalign_said
        out = (signing_start("demo.apk") + said + "\n" +
               java_run(output, "demo.apk", named(JAR, jar_from), named(KEY, keys_from), named(CERT, keys_from)) +
               signing_verdict("demo.apk", ok))
        return out, ("" if keys_from else self.installed.hint()) + java_says

    def run_installed(self, program, *args, **kw):
        return self.run_program(program, *args, folder=self.installed.bin, **kw)

    def test_the_current_directory_first_then_the_second_place(self):
        for name, here, there, jar_from, keys_from, java_says in CASES + ([NOTHING_ANYWHERE] if WINDOWS else []):
            for program in ("quillmark", "quillpush"):
                with self.subTest(name, program=program), self.fresh_scratch(files={"demo.apk": PACKAGE}):
                    self.installed = Installed(self.scratch)
                    for name_here in (JAR, KEY, CERT):
                        if name_here not in here:
                            os.remove(self.scratch.path(name_here))
                    self.installed.furnish(there)
                    if program == "quillmark":
                        signing_out, err = self.signing("out.apk", jar_from, keys_from, java_says)
                        run = self.run_installed("quillmark", "demo.apk", "out.apk")
                        self.assertRun(run, OPEN + signing_out + CLOSE + PAUSE, err=err)
                    else:
                        signing_out, err = self.signing(SIGNED, jar_from, keys_from, java_says)
                        run = self.run_installed("quillpush", "demo.apk")
                        self.assertRun(run, OPEN + quillpush_message("demo.apk") + signing_out + "\n" +
                                       marker("adb", "install", "-t", SIGNED) + CLOSE + PAUSE, err=err)

    def test_a_zipalign_beside_the_program(self):
        # On Windows it is found after the current directory and PATH; on Linux only PATH counts.
        with self.fresh_scratch(files={"demo.apk": PACKAGE}, tools=("adb", "java")):
            self.installed = Installed(self.scratch)
            shutil.copy(STANDIN, os.path.join(self.installed.bin, "zipalign" + EXE))
            run = self.run_installed("quillmark", "demo.apk", "out.apk")
            if WINDOWS:
                self.assertRun(run, OPEN + self.signing("out.apk", "here", "here", "")[0] + CLOSE + PAUSE)
            else:
                out, said = self.signing("out.apk", "here", "here", "apksigner: cannot sign\n", zipalign_said="")
                self.assertRun(run, OPEN + out + CLOSE + PAUSE,
                               err=not_found(f'zipalign -p -v 4 demo.apk "{received(aligned("demo.apk"))}"') + said)

    def test_the_program_folder_ends_path_once(self):
        folder = windows_path(self.installed.bin)
        cases = [
            # name, environment, PATH ends in the program's folder
            ("not on PATH", {}, True),
            ("on PATH already, spelled with a trailing backslash in capitals",
             {"WINEPATH": folder.upper() + "\\;" + windows_path(self.scratch.tools)}, False),
        ]
        for name, env, appended in cases if WINDOWS else cases[:1]:
            with self.subTest(name):
                run = self.run_installed("cargodrop", "demo.apk", env={"STANDIN_SAY_PATH": "1", **env})
                said = [line for line in run.out.split("\n") if line.startswith("PATH=")]
                self.assertEqual(len(said), 1, run.out)
                path = said[0].removeprefix("PATH=")
                if not WINDOWS:
                    self.assertEqual(path, self.scratch.tools)
                    continue
                entries = [e.rstrip("\\").lower() for e in path.split(";")]
                self.assertEqual(entries.count(folder.lower()), 1, path)
                self.assertEqual(entries[-1] == folder.lower(), appended, path)


@unittest.skipIf(WINDOWS, "a Windows program looks beside itself, where the user puts the key")
class TheBuildTreeSigns(RealSigningTest):
    """make makes the build tree's own key where the programs in its bin/ look, so that
    quillmark from there signs in a folder that holds nothing but the package."""

    def furnish(self, scratch):
        link_real_tools(scratch.tools, "zipalign", "java")
        shutil.copy(self.material.sample, scratch.work)

    def test_quillmark_signs_with_the_build_trees_key(self):
        keys = os.path.join(os.path.abspath(BIN), "..", "etc", "android-console-suite")
        run = self.run_program("quillmark", "sample.apk", "signed.apk")
        self.assertEqual((run.status, run.err), (0, ""), run.out)
        status, digest, said = self.material.verify(self.scratch.path("signed.apk"))
        self.assertEqual(status, 0, said + run.out)
        self.assertEqual(digest, certificate_digest(os.path.join(keys, "testkey.x509.pem")))


if __name__ == "__main__":
    unittest.main()
