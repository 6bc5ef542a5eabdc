"""cargodrop against the emulated device, with the real adb; apksigner verifies what arrived."""
import os
import re
import shutil
import unittest

from devicekit import InstallOnTheDevice, pushed
from expected import CLOSE, OPEN
from test_cargodrop import cargodrop_message
from target import PAUSE


class CargodropOnTheDevice(InstallOnTheDevice):
    def test_installs_the_package_byte_for_byte_in_both_forms(self):
        os.mkdir(self.scratch.path("my apps"))
        shutil.copy(self.signed, self.scratch.path("my apps", "demo.apk"))
        cases = [
            # arguments, serial (None: default form)
            (["my apps/demo.apk"], None),
            ([self.serial, "my apps/demo.apk"], self.serial),
        ]
        for args, serial in cases:
            with self.subTest(args=args):
                self.forget_installs()
                run = self.run_real("cargodrop", *args)
                self.assertEqual((run.err, run.status), ("", 0))
                self.assertRegex(run.out, r"\A" + re.escape(OPEN + cargodrop_message("my apps/demo.apk", serial))
                                 + pushed("my apps/demo.apk") + re.escape(CLOSE + PAUSE) + r"\Z")
                self.assertReceived("/data/local/tmp/demo.apk", self.signed_bytes)


if __name__ == "__main__":
    unittest.main()
