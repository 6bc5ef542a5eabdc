"""quillpush against the emulated device, with the real adb, zipalign and apksigner."""
import os
import re
import unittest

from devicekit import InstallOnTheDevice, pushed
from expected import CLOSE, OPEN, signing_start, signing_verdict
from test_quillpush import quillpush_message
from target import PAUSE


class QuillpushOnTheDevice(InstallOnTheDevice):
    def test_signs_installs_and_deletes_in_both_forms(self):
        self.material.put_into(self.scratch.work)
        cases = [
            # arguments, serial (None: default form)
            (["sample.apk"], None),
            ([self.serial, "sample.apk"], self.serial),
        ]
        for args, serial in cases:
            with self.subTest(args=args):
                self.forget_installs()
                run = self.run_real("quillpush", *args)
                self.assertEqual(run.status, 0, run.out + run.err)
                out = run.out
                self.assertTrue(out.startswith(OPEN + quillpush_message("sample.apk", serial) + signing_start("sample.apk")), out)
                self.assertRegex(out, re.escape(signing_verdict("sample.apk", True) + "\n") + pushed("Dist/Signed.apk")
                                 + re.escape(CLOSE + PAUSE) + r"\Z")
                self.assertReceived("/data/local/tmp/Signed.apk", self.signed_bytes)
                self.assertFalse(os.path.exists(self.scratch.path("Dist", "Signed.apk")), "quillpush deletes it")
                self.assertFalse(os.path.exists(self.scratch.path("align")))


if __name__ == "__main__":
    unittest.main()
