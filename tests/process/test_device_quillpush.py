"""quillpush against the emulated device, with the real adb, zipalign and apksigner."""
import os
import re
import shutil
import unittest

from devicekit import APKSIGNER_JAR, InstallOnTheDevice, pushed
from harness import CLOSE, OPEN, PAUSE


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


if __name__ == "__main__":
    unittest.main()
