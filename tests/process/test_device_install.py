"""What the emulated device accepts to install: a zip with an APK signature, by the format's own
structure; through cargodrop and quillpush with the real adb, a signed package installs and an
unsigned one or a file that is no package is refused with the device's texts."""
import os
import re
import subprocess
import unittest

import zipkit
from devicekit import InstallOnTheDevice, emudevice, pushed, pushing, skip_unless_posix
from expected import CLOSE, OPEN, cargodrop_message
from signing_support import APKSIGNER_JAR
from target import PAUSE

ACCEPTED, NOT_APK, NO_CERTIFICATES = None, "INSTALL_PARSE_FAILED_NOT_APK", "INSTALL_PARSE_FAILED_NO_CERTIFICATES"
MANIFEST = {"AndroidManifest.xml": b"\x03\x00\x08\x00" + b"\0" * 60}
V1_BASE = {**MANIFEST, "META-INF/MANIFEST.MF": b"Manifest-Version: 1.0\r\n\r\n"}


def refused(reason):
    """The device's answer to `pm install`, as adb passes it on (a pattern)."""
    return re.escape(f"Failure [{reason}: ") + r"[^\n\]]*/data/app/vmdl\d+\.tmp/base\.apk[^\n]*\]"


class PackageCheck(unittest.TestCase):
    def setUp(self):
        skip_unless_posix()

    def test_only_a_zip_with_a_signature_is_accepted(self):
        z = zipkit
        plain = z.plain_zip(MANIFEST)
        v2 = z.signing_block([(z.V2, z.signers(40))])
        cases = [
            # what the file is, its bytes, the verdict
            ("text", b"hello, device\n", NOT_APK),
            ("empty file", b"", NOT_APK),
            ("only a local header", b"PK\x03\x04" + b"\0" * 400, NOT_APK),
            ("end record pointing past itself", plain[:-6] + b"\xff\xff\x00\x00\x00\x00", NOT_APK),
            ("zip, unsigned", plain, NO_CERTIFICATES),
            ("comment holding an end record's signature", z.plain_zip(MANIFEST, b"PK\x05\x06" + b"-" * 40),
             NO_CERTIFICATES),
            ("v2 signer", z.with_block(plain, v2), ACCEPTED),
            ("v3 signer", z.with_block(plain, z.signing_block([(z.V3, z.signers(8))])), ACCEPTED),
            ("v3.1 signer after padding", z.with_block(plain, z.signing_block(
                [(z.VERITY_PADDING, b"\0" * 30), (z.V31, z.signers(12, 20))])), ACCEPTED),
            ("v2 signer, zip with a comment", z.with_block(z.plain_zip(MANIFEST, b"note"), v2), ACCEPTED),
            ("v2 signer, Zip64 end record", z.as_zip64(z.with_block(plain, v2)), ACCEPTED),
            ("Zip64 end record, unsigned", z.as_zip64(plain), NO_CERTIFICATES),
            ("signer-shaped pair of another ID", z.with_block(plain, z.signing_block(
                [(z.VERITY_PADDING, z.signers(40))])), NO_CERTIFICATES),
            ("v2 pair without signers", z.with_block(plain, z.signing_block(
                [(z.V2, z.signers())])), NO_CERTIFICATES),
            ("v2 list of one empty signer", z.with_block(plain, z.signing_block(
                [(z.V2, z.signers(0))])), NO_CERTIFICATES),
            ("v2 pair longer than the block", z.with_block(plain, z.signing_block(
                [(z.V2, z.signers(40))], overlong=16)), NO_CERTIFICATES),
            ("damaged magic", z.with_block(plain, z.signing_block(
                [(z.V2, z.signers(40))], magic=b"APK Sig Block 43")), NO_CERTIFICATES),
            ("sizes that disagree", z.with_block(plain, z.signing_block(
                [(z.V2, z.signers(40))], size_delta=8)), NO_CERTIFICATES),
            ("block not right before the central directory", z.with_block(plain, v2, gap=b"\0" * 8),
             NO_CERTIFICATES),
            ("block's bytes in an entry", z.plain_zip({"x.bin": v2, **MANIFEST}), NO_CERTIFICATES),
            ("v1 with an RSA block", z.plain_zip({**V1_BASE, "META-INF/CERT.SF": b"s",
                                                  "META-INF/CERT.RSA": b"r"}), ACCEPTED),
            ("v1 with a DSA block", z.plain_zip({**V1_BASE, "META-INF/A.SF": b"s",
                                                 "META-INF/A.DSA": b"d"}), ACCEPTED),
            ("v1 with an EC block", z.plain_zip({**V1_BASE, "META-INF/KEY.SF": b"s",
                                                 "META-INF/KEY.EC": b"e"}), ACCEPTED),
            ("v1 .SF alone", z.plain_zip({**V1_BASE, "META-INF/CERT.SF": b"s"}), NO_CERTIFICATES),
            ("v1 signature block alone", z.plain_zip({**V1_BASE, "META-INF/CERT.RSA": b"r"}), NO_CERTIFICATES),
            ("v1 names that do not match", z.plain_zip({**V1_BASE, "META-INF/CERT.SF": b"s",
                                                        "META-INF/OTHER.RSA": b"r"}), NO_CERTIFICATES),
            ("v1 files in a subfolder", z.plain_zip({**V1_BASE, "META-INF/sub/CERT.SF": b"s",
                                                     "META-INF/sub/CERT.RSA": b"r"}), NO_CERTIFICATES),
            ("v1 files outside META-INF", z.plain_zip({**MANIFEST, "CERT.SF": b"s", "CERT.RSA": b"r"}),
             NO_CERTIFICATES),
        ]
        for what, data, verdict in cases:
            with self.subTest(what):
                state = emudevice.State()
                state.files["/data/local/tmp/x.apk"] = data
                said = emudevice.run_command(state, "pm install -t /data/local/tmp/x.apk")
                if verdict is ACCEPTED:
                    self.assertEqual(said, "Success\n")
                    self.assertEqual(state.installed, [("/data/local/tmp/x.apk", data)])
                else:
                    self.assertRegex(said, r"\A" + refused(verdict) + r"\n\Z")
                    self.assertEqual(state.installed, [])


class InstallChecksThroughThePrograms(InstallOnTheDevice):

    def test_unsigned_package_and_text_file_are_refused(self):
        self.material.put_into(self.scratch.work)
        with open(self.scratch.path("notes.apk"), "w") as f:
            f.write("not a package\n")
        cases = [
            # package, the reason the device gives
            ("sample.apk", NO_CERTIFICATES),
            ("notes.apk", NOT_APK),
        ]
        for package, reason in cases:
            with self.subTest(package=package):
                run = self.run_real("cargodrop", package)
                self.assertEqual((run.err, run.status), ("", 0))
                self.assertRegex(run.out, r"\A" + re.escape(OPEN + cargodrop_message(package))
                                 + pushing(package) + refused(reason) + r"\n"
                                 + re.escape(CLOSE + PAUSE) + r"\Z")
        self.assertEqual(self.state.snapshot()["installed"], [])

    def test_quillpush_installs_the_package_cargodrop_was_refused(self):
        self.material.put_into(self.scratch.work)
        refused_run = self.run_real("cargodrop", "sample.apk")
        self.assertIn(NO_CERTIFICATES, refused_run.out)
        run = self.run_real("quillpush", "sample.apk")
        self.assertEqual(run.status, 0, run.out + run.err)
        self.assertRegex(run.out, pushed("Dist/Signed.apk") + re.escape(CLOSE + PAUSE) + r"\Z")
        self.assertReceived("/data/local/tmp/Signed.apk", self.signed_bytes)

    def test_each_signature_scheme_alone_installs(self):
        schemes = {"v1": "--v1-signing-enabled", "v2": "--v2-signing-enabled", "v3": "--v3-signing-enabled"}
        for scheme, enabled in schemes.items():
            with self.subTest(scheme=scheme):
                self.forget_installs()
                out = self.scratch.path(f"only-{scheme}.apk")
                switches = [arg for flag in schemes.values() for arg in (flag, str(flag == enabled).lower())]
                subprocess.run(["java", "-jar", APKSIGNER_JAR, "sign", "--key", "testkey.pk8",
                                "--cert", "testkey.x509.pem", *switches, "--min-sdk-version", "24",
                                "--out", out, self.material.sample],
                               cwd=self.material.dir, check=True, capture_output=True, timeout=120)
                run = self.run_real("cargodrop", os.path.basename(out))
                self.assertEqual((run.err, run.status), ("", 0))
                self.assertRegex(run.out, pushed(os.path.basename(out)))
                self.assertEqual(len(self.state.snapshot()["installed"]), 1)


if __name__ == "__main__":
    unittest.main()
