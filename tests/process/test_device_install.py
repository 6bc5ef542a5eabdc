"""cargodrop and quillpush against the emulated device, with the real adb, zipalign and apksigner."""
import os
import re
import shutil
import tempfile
import unittest

from devicekit import (APKSIGNER_JAR, DeviceProcessTest, apksigner_verify, make_apk, make_test_key,
                       sign_apk, signing_tools_missing, skip_unless_ready)
from harness import CLOSE, OPEN, PAUSE


def pushed(local):
    """What adb install prints for one push install that the device accepted (as a pattern)."""
    return ("Performing Push Install\n" + re.escape(local) + r": 1 file pushed, 0 skipped\. [^\n]*\n"
            + "Success\n")


class InstallOnTheDevice(DeviceProcessTest):
    @classmethod
    def setUpClass(cls):
        cls.keys = None
        skip_unless_ready(cls.programs)
        missing = signing_tools_missing()
        if missing:
            raise unittest.SkipTest("not installed: " + missing)
        cls.keys = tempfile.mkdtemp(prefix="suite-keys-")
        make_test_key(cls.keys)
        cls.unsigned = make_apk(cls.keys)
        cls.signed = sign_apk(cls.keys, cls.unsigned, os.path.join(cls.keys, "reference-signed.apk"))
        with open(cls.signed, "rb") as f:
            cls.signed_bytes = f.read()

    @classmethod
    def tearDownClass(cls):
        if cls.keys:
            shutil.rmtree(cls.keys, ignore_errors=True)

    def setUp(self):
        super().setUp()
        self.tether()

    def assertReceived(self, remote, content):
        """The device got exactly these bytes at `remote`, installed them and removed the copy."""
        snap = self.state.snapshot()
        self.assertEqual(snap["services"][-3:], ["sync:", f"shell:pm 'install' '-t' '{remote}'",
                                                 f"shell:rm '{remote}' </dev/null"])
        self.assertEqual(len(snap["installed"]), 1)
        path, data = snap["installed"][0]
        self.assertEqual(path, remote)
        self.assertEqual(data, content, "the device received other bytes than the signed file")
        self.assertNotIn(remote, snap["files"])
        received = self.scratch.path("received.apk")
        with open(received, "wb") as f:
            f.write(data)
        verify = apksigner_verify(received)
        self.assertEqual(verify.returncode, 0, verify.stdout + verify.stderr)


class CargodropOnTheDevice(InstallOnTheDevice):
    programs = ("airtether", "cargodrop")

    def test_installs_the_package_byte_for_byte_in_both_forms(self):
        os.mkdir(self.scratch.path("my apps"))
        shutil.copy(self.signed, self.scratch.path("my apps", "demo.apk"))
        cases = [
            # arguments, message
            (["my apps/demo.apk"], "\n开始安装\"my apps/demo.apk\"\n"),
            ([self.serial, "my apps/demo.apk"], f"\n开始安装\"my apps/demo.apk\"到设备 \"{self.serial}\"\n"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                with self.state.lock:
                    self.state.installed.clear()
                run = self.run_real("cargodrop", *args)
                self.assertEqual((run.err, run.status), ("", 0))
                self.assertRegex(run.out, r"\A" + re.escape(OPEN + message + "\n")
                                 + pushed("my apps/demo.apk") + re.escape(CLOSE + PAUSE) + r"\Z")
                self.assertReceived("/data/local/tmp/demo.apk", self.signed_bytes)


class QuillpushOnTheDevice(InstallOnTheDevice):
    programs = ("airtether", "quillpush")

    def test_signs_installs_and_deletes_in_both_forms(self):
        for name in ("testkey.pk8", "testkey.x509.pem"):
            shutil.copy(os.path.join(self.keys, name), self.scratch.path(name))
        os.symlink(APKSIGNER_JAR, self.scratch.path("apksigner.jar"))
        shutil.copy(self.unsigned, self.scratch.path("demo.apk"))
        cases = [
            # arguments, opening message
            (["demo.apk"], "\n开始签名并安装\"demo.apk\"。"),
            ([self.serial, "demo.apk"], f"\n开始签名并安装\"demo.apk\"到指定设备\"{self.serial}\"。"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                with self.state.lock:
                    self.state.installed.clear()
                run = self.run_real("quillpush", *args)
                self.assertEqual(run.status, 0, run.out + run.err)
                out = run.out
                self.assertTrue(out.startswith(OPEN + message + "\n开始签名\"demo.apk\"。\n"), out)
                self.assertRegex(out, re.escape("\ndemo.apk --签名成功! \n\n\n") + pushed("Dist/Signed.apk")
                                 + re.escape(CLOSE + PAUSE) + r"\Z")
                self.assertReceived("/data/local/tmp/Signed.apk", self.signed_bytes)
                self.assertFalse(os.path.exists(self.scratch.path("Dist", "Signed.apk")), "quillpush deletes it")
                self.assertFalse(os.path.exists(self.scratch.path("align")))


del InstallOnTheDevice  # a base, not a test of its own

if __name__ == "__main__":
    unittest.main()
