"""quillpush against the emulated device, with the real adb, zipalign and apksigner."""
import os
import re
import unittest

from devicekit import InstallOnTheDevice, pushed
from harness import CLOSE, OPEN, PAUSE


class QuillpushOnTheDevice(InstallOnTheDevice):
    programs = ("airtether", "quillpush")

    def test_signs_installs_and_deletes_in_both_forms(self):
        self.material.put_into(self.scratch.work)
        cases = [
            # arguments, opening message
            (["sample.apk"], "\n开始签名并安装\"sample.apk\"。"),
            ([self.serial, "sample.apk"], f"\n开始签名并安装\"sample.apk\"到指定设备\"{self.serial}\"。"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                with self.state.lock:
                    self.state.installed.clear()
                run = self.run_real("quillpush", *args)
                self.assertEqual(run.status, 0, run.out + run.err)
                out = run.out
                self.assertTrue(out.startswith(OPEN + message + "\n开始签名\"sample.apk\"。\n"), out)
                self.assertRegex(out, re.escape("\nsample.apk --签名成功! \n\n\n") + pushed("Dist/Signed.apk")
                                 + re.escape(CLOSE + PAUSE) + r"\Z")
                self.assertReceived("/data/local/tmp/Signed.apk", self.signed_bytes)
                self.assertFalse(os.path.exists(self.scratch.path("Dist", "Signed.apk")), "quillpush deletes it")
                self.assertFalse(os.path.exists(self.scratch.path("align")))


if __name__ == "__main__":
    unittest.main()
