"""cargodrop against the emulated device, with the real adb; apksigner verifies what arrived."""
import os
import shutil
import unittest

from devicekit import STREAMING, InstallOnTheDevice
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
                self.assertEqual(run.out, OPEN + cargodrop_message("my apps/demo.apk", serial) + STREAMING
                                 + "Success\n" + CLOSE + PAUSE)
                self.assertReceived(self.signed_bytes)


if __name__ == "__main__":
    unittest.main()
