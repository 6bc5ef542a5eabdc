"""quillpush against the emulated device, with the real adb, zipalign and apksigner."""
import concurrent.futures
import os
import threading
import unittest

from devicekit import NATIVE_PACKAGE, STREAMING, InstallOnTheDevice, native_package, signers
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
                self.assertTrue(out.endswith(signing_verdict("sample.apk", True) + "\n" + STREAMING + "Success\n"
                                             + CLOSE + PAUSE), out)
                self.assertReceived(self.signed_bytes)
                self.assertFalse(os.path.exists(self.scratch.path("Dist", "Signed.apk")), "quillpush deletes it")
                self.assertFalse(os.path.exists(self.scratch.path("align")))


class TwoFoldersOneDevice(InstallOnTheDevice):
    def test_two_runs_from_two_folders_each_install_their_own_package(self):
        """Both runs name their signed package Dist/Signed.apk. The device holds each install
        until both have begun, so a package that passed through one file on the device (a push
        install to /data/local/tmp) would reach both installs as the same bytes."""
        folders = {"one": "org.example.quillsample", "two": NATIVE_PACKAGE}
        for folder in folders:
            os.mkdir(self.scratch.path(folder))
            self.material.put_into(self.scratch.path(folder))
        os.remove(self.scratch.path("two", "sample.apk"))
        native_package(self.scratch.path("two", "sample.apk"))
        both = threading.Barrier(len(folders), timeout=60)
        self.state.before_install = both.wait
        with concurrent.futures.ThreadPoolExecutor(len(folders)) as pool:
            runs = list(pool.map(lambda folder: self.run_real("quillpush", "sample.apk", where=folder), folders))
        for folder, run in zip(folders, runs):
            with self.subTest(folder=folder):
                self.assertEqual((run.err, run.status), ("", 0))
                self.assertTrue(run.out.endswith(STREAMING + "Success\n" + CLOSE + PAUSE), run.out)
        self.assertEqual(sorted(signers(self.state)), sorted(folders.values()))
        self.assertEqual(len(self.state.snapshot()["installed"]), 2)


if __name__ == "__main__":
    unittest.main()
