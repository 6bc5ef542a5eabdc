"""cargodrop against the emulated device, with the real adb; apksigner verifies what arrived."""
import os
import re
import shutil
import unittest

from devicekit import InstallOnTheDevice, pushed
from harness import CLOSE, OPEN, PAUSE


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


if __name__ == "__main__":
    unittest.main()
