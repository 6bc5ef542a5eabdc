import errno
import json
import os
import sys
import unittest

from bench_runs import PAUSE as BENCH_PAUSE, bench_run, say, shell, signing_steps, tool
from expected import CLOSE, OPEN, USAGES, line_break_refusal, signing_start, signing_verdict
from processes import marker
from signing_support import RealSigningTest, SigningTest, fs_error, signing, transcript as whole_output, tree_of
from target import PAUSE, SEP


def quillpush_message(package, serial=None):
    to = "" if serial is None else "到指定设备\"" + serial + "\""
    return "\n开始签名并安装\"" + package + "\"" + to + "。"


def scratch_refusal(path):
    """For a package that is its own scratch file."""
    return f"错误: APK路径\"{path}\"是本程序自己的临时文件，签名前后都会被删除；没有运行任何命令。\n"


# Its whole output when it refuses its arguments: what it has written of its message (the
# text before the package, then the line end) between the banners.
QUILLPUSH_CUT_SHORT = whole_output("\n开始签名并安装\"\n")

PACKAGE = b"package of this build"
SIGNED = "Dist" + SEP + "Signed.apk"
USAGE = USAGES["quillpush"]


# What the tests of every program (test_every_program.py) take of this one: a run of each
# form, and what it writes when it runs no tool.
FORMS = [["demo.apk"], ["DEV01", "demo.apk"]]
NOTHING_RUN = QUILLPUSH_CUT_SHORT
# What the bench (bench/bench.py, POSIX) times of it; the script removes the scratch package
# before and after, as the program does.
BENCH = bench_run(["DEV01", "x.apk"], shell("rm -f Dist/Signed.apk Dist/Signed.apk.idsig"),
                  say(OPEN + quillpush_message("x.apk", "DEV01")),
                  *signing_steps("x.apk", "Dist/Signed.apk", "align/x.apk"), say("\n"),
                  tool("adb", "-s", "DEV01", "install", "-t", "Dist/Signed.apk"),
                  shell("rm -f Dist/Signed.apk Dist/Signed.apk.idsig"), say(CLOSE), BENCH_PAUSE,
                  files=["x.apk"])


def opening(package, serial=None):
    return OPEN + quillpush_message(package, serial)


def transcript(package, serial, signing_said, *adb_args, adb_said=""):
    return opening(package, serial) + signing_said + "\n" + marker("adb", *adb_args) + adb_said + CLOSE + PAUSE


def default_device():
    return ("install", "-t", SIGNED)


def named_device(serial):
    return ("-s", serial, "install", "-t", SIGNED)


class Quillpush(SigningTest):

    def test_forms(self):
        cases = [
            # arguments, serial (None: default form), package, aligned copy's name, adb arguments
            (["demo.apk"], None, "demo.apk", "demo.apk", default_device()),
            (["emulator-5554"], None, "emulator-5554", "emulator-5554", default_device()),
            (["DEV01", "demo.apk"], "DEV01", "demo.apk", "demo.apk", named_device("DEV01")),
            (["DEV01", "apk/demo.apk", "surplus"], "DEV01", "apk/demo.apk", "demo.apk", named_device("DEV01")),
            (["my dev&1", "my apps/demo 1.apk"], "my dev&1", "my apps/demo 1.apk", "demo 1.apk",
             named_device("my dev&1")),
        ]
        for args, serial, package, name, adb_args in cases:
            with self.subTest(args=args), self.fresh_scratch(files={package: PACKAGE}):
                run = self.run_program("quillpush", *args)
                self.assertRun(run, transcript(package, serial, signing(package, SIGNED, name), *adb_args))
                files = self.after()
                self.assertEqual(sorted(k for k in files if not k.startswith(package.split("/")[0])), ["Dist/"])

    def test_a_path_under_its_scratch_file_is_another_file(self):
        # Nothing is there, so only the paths can tell the package from Dist/Signed.apk.
        package = "Dist/Signed.apk/x.apk"
        forms = [
            # arguments, serial (None: default form), adb arguments
            ([package], None, default_device()),
            (["DEV01", package], "DEV01", named_device("DEV01")),
        ]
        for args, serial, adb_args in forms:
            with self.subTest(args=args), self.fresh_scratch():
                run = self.run_program("quillpush", *args)
                self.assertRun(run, transcript(package, serial, signing(package, SIGNED, "x.apk", ok=False), *adb_args),
                               err=f"Unable to open '{package}' as zip archive\napksigner: cannot sign\n")
                self.assertEqual(self.after(), {"Dist/": None, "align/": None})

    def test_a_leftover_signed_package_is_never_installed(self):
        forms = [
            # arguments, serial (None: default form), adb arguments
            (["demo.apk"], None, default_device()),
            (["DEV01", "demo.apk"], "DEV01", named_device("DEV01")),
        ]
        outcomes = [
            # name, environment, signing succeeds
            ("signing fails", {"STANDIN_JAVA_FAIL": "1"}, False),
            ("signing works", {}, True),
        ]
        leftovers = {"demo.apk": PACKAGE, "Dist/Signed.apk": b"earlier run", "Dist/Signed.apk.idsig": b"v4"}
        for args, serial, adb_args in forms:
            for name, env, ok in outcomes:
                with self.subTest(name, args=args), self.fresh_scratch(files=leftovers):
                    run = self.run_program("quillpush", *args, env=env)
                    self.assertRun(run, transcript("demo.apk", serial, signing("demo.apk", SIGNED, "demo.apk", ok), *adb_args))
                    files = self.after()
                    self.assertEqual(sorted(k for k in files if k.startswith("Dist")), ["Dist/"])
                    self.assertEqual("align/" in files, not ok)

    def test_install_finds_the_signed_package_without_its_v4_signature(self):
        # With the .idsig beside it, current adb would install incrementally from a file
        # that is removed as soon as adb returns.
        looks_at = {"STANDIN_ADB_LOOKS_AT": SIGNED + ";" + SIGNED + ".idsig"}
        found = f"adb finds {SIGNED}\nadb finds no {SIGNED}.idsig\n"
        for args, serial, adb_args in [(["demo.apk"], None, default_device()),
                                       (["DEV01", "demo.apk"], "DEV01", named_device("DEV01"))]:
            with self.subTest(args=args), self.fresh_scratch(files={"demo.apk": PACKAGE}):
                run = self.run_program("quillpush", *args, env=looks_at)
                self.assertRun(run, transcript("demo.apk", serial, signing("demo.apk", SIGNED, "demo.apk"),
                                               *adb_args, adb_said=found))
                self.assertEqual(self.after(), {"demo.apk": PACKAGE, "Dist/": None})

    def test_signed_package_is_deleted_after_a_failed_install(self):
        self.start({"demo.apk": PACKAGE})
        run = self.run_program("quillpush", "DEV01", "demo.apk", env={"STANDIN_ADB_STATUS": "255"})
        self.assertRun(run, transcript("demo.apk", "DEV01", signing("demo.apk", SIGNED, "demo.apk"),
                                       *named_device("DEV01")))
        self.assertEqual(self.after(), {"demo.apk": PACKAGE, "Dist/": None})

    def test_plain_file_named_dist_fails_the_signing_only(self):
        self.start({"demo.apk": PACKAGE, "Dist": b"a file of the user"})
        run = self.run_program("quillpush", "demo.apk")
        self.assertRun(run, transcript("demo.apk", None, signing("demo.apk", SIGNED, "demo.apk", ok=False),
                                       *default_device()),
                       err="apksigner: cannot sign\n")
        self.assertEqual(self.after(), {"demo.apk": PACKAGE, "Dist": b"a file of the user", "align/": None,
                                        "align/demo.apk": PACKAGE})

    def test_file_system_errors_stop_before_the_install(self):
        cases = [
            # name, before, what the console shows before the error, the error
            ("the signed package's path holds a folder", {"Dist/Signed.apk/keep": b"x"}, "",
             fs_error("remove", SIGNED, errno.ENOTEMPTY)),
            ("a plain file named align", {"align": b"a file of the user"}, signing_start("demo.apk")[:-1],
             fs_error("create_directories", "align", errno.ENOTDIR)),
        ]
        for name, before, shown, err in cases:
            with self.subTest(name), self.fresh_scratch(files={"demo.apk": PACKAGE, **before}):
                run = self.run_program("quillpush", "demo.apk")
                self.assertRun(run, opening("demo.apk") + shown + "\n" + CLOSE + PAUSE, err=err, status=1)
                self.assertEqual(self.after(), {"demo.apk": PACKAGE, **tree_of(before)})

    def test_arguments_it_cannot_use(self):
        cases = [
            ([], USAGE),
            (["de\nmo.apk"], line_break_refusal(1)),
            (["DEV01", "demo\r.apk"], line_break_refusal(2)),
        ]
        for args, err in cases:
            with self.subTest(args=args), self.fresh_scratch(files={"demo.apk": PACKAGE}):
                run = self.run_program("quillpush", *args)
                self.assertRun(run, QUILLPUSH_CUT_SHORT, err=err, status=2)
                self.assertEqual(self.after(), {"demo.apk": PACKAGE})


# Stands in for adb and the device: keeps the package it is asked to install, and its arguments.
FAKE_ADB = """\
import json, os, shutil, sys
device = os.environ["FAKE_DEVICE"]
shutil.copy(sys.argv[-1], os.path.join(device, "installed.apk"))
with open(os.path.join(device, "argv.json"), "w") as f:
    json.dump(sys.argv[1:], f)
"""


class QuillpushWithRealTools(RealSigningTest):
    def setUp(self):
        super().setUp()
        adb = os.path.join(self.scratch.tools, "adb")
        with open(adb, "w") as f:
            f.write("#!" + sys.executable + "\n" + FAKE_ADB)
        os.chmod(adb, 0o755)
        self.device = os.path.join(self.scratch.dir, "device")
        os.mkdir(self.device)

    def test_installs_a_package_that_verifies(self):
        run = self.run_program("quillpush", "DEV01", "sample.apk", env={"FAKE_DEVICE": self.device})
        head = opening("sample.apk", "DEV01") + signing_start("sample.apk")
        tail = "\n" + signing_verdict("sample.apk", True) + "\n" + CLOSE + PAUSE
        self.assertTrue(run.out.startswith(head) and run.out.endswith(tail), run.out + run.err)
        self.assertIn("Verification successful\n", run.out)
        self.assertEqual((run.err, run.status), ("", 0))

        with open(os.path.join(self.device, "argv.json")) as f:
            self.assertEqual(json.load(f), list(named_device("DEV01")))
        files = self.after()
        self.assertEqual(sorted(k for k in files if k.startswith(("Dist", "align"))), ["Dist/"])
        status, digest, said = self.material.verify(os.path.join(self.device, "installed.apk"))
        self.assertEqual(status, 0, said)
        self.assertEqual(digest, self.material.certificate_digest, said)


if __name__ == "__main__":
    unittest.main()
