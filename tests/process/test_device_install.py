"""What the emulated device accepts to install: a zip with an APK signature, by the format's own
structure, and what a phone refuses of what it reads in it (libraries and a resource table it
cannot map from the file, another signer than the installed app's); through cargodrop and
quillpush with the real adb, zipalign and apksigner, the device's texts."""
import hashlib
import os
import re
import shutil
import subprocess
import unittest

import zipkit
from devicekit import (NATIVE_LIBRARY, NATIVE_PACKAGE, InstallOnTheDevice, emudevice, native_package, pushed,
                       pushing, sign_apk, skip_unless_posix)
from expected import CLOSE, OPEN, cargodrop_message
from signing_support import APKSIGNER_JAR, REPO, certificate_digest
from target import PAUSE

ACCEPTED, NOT_APK, NO_CERTIFICATES = None, "INSTALL_PARSE_FAILED_NOT_APK", "INSTALL_PARSE_FAILED_NO_CERTIFICATES"
MANIFEST = {"AndroidManifest.xml": b"\x03\x00\x08\x00" + b"\0" * 60}
V1_BASE = {**MANIFEST, "META-INF/MANIFEST.MF": b"Manifest-Version: 1.0\r\n\r\n"}


NATIVE_REFUSAL = "Failure [INSTALL_FAILED_INVALID_APK: Failed to extract native libraries, res=-2]"
ARSC_REFUSAL = ("Failure [-124: Failed parse during installPackageLI: Targeting R+ (version 30 and above) "
                "requires the resources.arsc of installed APKs to be stored uncompressed and aligned on a "
                "4-byte boundary]")


def update_refusal(name):
    return (f"Failure [INSTALL_FAILED_UPDATE_INCOMPATIBLE: Existing package {name} signatures do not "
            "match newer version; ignoring!]")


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


CHECKED = "org.example.check"
LIBRARY = b"\x7fELF" + bytes(range(256)) * 8
TABLE = b"\x02\x00\x0c\x00" + bytes(200)  # a resource table's opening, enough for the layout

signed_by = zipkit.signed_apk


class PhoneCheck(unittest.TestCase):
    """What a phone reads in a signed package: its binary manifest, each entry's layout, its signer."""

    def setUp(self):
        skip_unless_posix()
        self.state = emudevice.State()

    def install(self, data):
        self.state.files["/data/local/tmp/x.apk"] = data
        return emudevice.run_command(self.state, "pm install -t /data/local/tmp/x.apk")

    def test_libraries_and_resource_table_must_be_mappable_from_the_file(self):
        m = zipkit.binary_manifest
        kept = m(target_sdk=30, extract_native_libs=False)
        library = NATIVE_LIBRARY
        cases = [
            # what, manifest, entries after it, what the device answers
            ("library on a page boundary", kept, [(library, LIBRARY, (4096, 0))], "Success"),
            ("library 1156 bytes past one", kept, [(library, LIBRARY, (4096, 1156))], NATIVE_REFUSAL),
            ("library compressed", kept, [(library, LIBRARY, "deflated")], NATIVE_REFUSAL),
            ("the second library unaligned", kept, [("lib/x86/libquill.so", LIBRARY, (4096, 0)),
                                                    (library, LIBRARY, (4096, 4))], NATIVE_REFUSAL),
            ("UTF-8 string pool", m(target_sdk=30, extract_native_libs=False, utf8=True),
             [(library, LIBRARY, (4096, 8))], NATIVE_REFUSAL),
            ("libraries extracted", m(target_sdk=30, extract_native_libs=True),
             [(library, LIBRARY, "deflated"), ("lib/x86/libquill.so", LIBRARY, (4096, 1))], "Success"),
            ("extractNativeLibs unset: extracted", m(target_sdk=30), [(library, LIBRARY, (4096, 3))], "Success"),
            ("a .so outside lib/", kept, [("assets/libquill.so", LIBRARY, (4096, 3))], "Success"),
            ("table stored on a 4-byte boundary", kept, [("resources.arsc", TABLE, (4, 0))], "Success"),
            ("table 2 bytes past one", kept, [("resources.arsc", TABLE, (4, 2))], ARSC_REFUSAL),
            ("table compressed", kept, [("resources.arsc", TABLE, "deflated")], ARSC_REFUSAL),
            ("table compressed, target 29", m(target_sdk=29), [("resources.arsc", TABLE, "deflated")], "Success"),
            ("target from minSdkVersion 30", m(min_sdk=30), [("resources.arsc", TABLE, (4, 1))], ARSC_REFUSAL),
            ("no SDK versions: target 1", m(), [("resources.arsc", TABLE, "deflated")], "Success"),
            ("codename target", m(min_sdk=24, target_sdk="S"), [("resources.arsc", TABLE, "deflated")],
             ARSC_REFUSAL),
            ("a table in a folder", kept, [("res/resources.arsc", TABLE, "deflated")], "Success"),
            ("unaligned library and table: the library first", kept,
             [("resources.arsc", TABLE, "deflated"), (library, LIBRARY, (4096, 2))], NATIVE_REFUSAL),
        ]
        for what, manifest, entries, answer in cases:
            with self.subTest(what):
                self.state = emudevice.State()
                self.assertEqual(self.install(signed_by(b"key one", *entries, manifest=manifest)), answer + "\n")
                accepted = answer == "Success"
                self.assertEqual(self.state.packages, {CHECKED: b"key one"} if accepted else {})
                self.assertEqual(len(self.state.installed), accepted)
                self.assertEqual(self.state.log, [])

    def test_another_signer_is_refused_until_the_app_is_uninstalled(self):
        steps = [
            # device command, what it answers, the packages afterwards
            (("install", signed_by(b"key one")), "Success", {CHECKED: b"key one"}),
            (("install", signed_by(b"key one")), "Success", {CHECKED: b"key one"}),
            (("install", signed_by(b"key two")), update_refusal(CHECKED), {CHECKED: b"key one"}),
            (("install", signed_by(b"key two", manifest=zipkit.binary_manifest("org.example.other"))),
             "Success", {CHECKED: b"key one", "org.example.other": b"key two"}),
            ("pm uninstall org.example.check", "Success", {"org.example.other": b"key two"}),
            ("pm uninstall org.example.check", "Failure [DELETE_FAILED_INTERNAL_ERROR]",
             {"org.example.other": b"key two"}),
            (("install", signed_by(b"key two")), "Success", {CHECKED: b"key two", "org.example.other": b"key two"}),
        ]
        for command, answer, packages in steps:
            with self.subTest(command=command[0], answer=answer):
                if command[0] == "install":
                    said = self.install(command[1])
                else:
                    said = emudevice.run_command(self.state, command)
                self.assertEqual(said, answer + "\n")
                self.assertEqual(self.state.packages, packages)
        self.assertEqual(len(self.state.installed), 4)

    def test_what_it_cannot_read_it_logs_in_one_line_and_installs(self):
        manifest = zipkit.binary_manifest(target_sdk=30, extract_native_libs=False)
        unaligned = (NATIVE_LIBRARY, LIBRARY, (4096, 4))
        cases = [
            # what, the package, the log line after the package's path
            ("no manifest", zipkit.signed_zip({"classes.dex": b"dex"}),
             "cannot read the package (no AndroidManifest.xml); installed unchecked"),
            ("a text manifest", signed_by(b"k", unaligned, manifest=b"<manifest package='x'/>"),
             "cannot read the package (AndroidManifest.xml is no binary XML); installed unchecked"),
            ("a manifest cut short", signed_by(b"k", unaligned, manifest=manifest[:300]),
             "cannot read the package (AndroidManifest.xml is cut short); installed unchecked"),
            ("no signer in the signer field", zipkit.with_block(
                zipkit.laid_out_zip([("AndroidManifest.xml", manifest, "deflated")]),
                zipkit.signing_block([(zipkit.V2, zipkit.signers(40))])),
             "cannot read the signing certificate (a signer's field runs past its container); "
             "org.example.check installed without one"),
        ]
        for what, data, line in cases:
            with self.subTest(what):
                self.state = emudevice.State()
                self.assertEqual(self.install(data), "Success\n")
                self.assertEqual(self.state.log, ["/data/local/tmp/x.apk: " + line])
                self.assertEqual(len(self.state.installed), 1)

    def test_a_damaged_package_never_breaks_the_device(self):
        """Each byte of a package changed, and each cut of its manifest: an answer, never an error."""
        manifest = zipkit.binary_manifest(target_sdk=30, extract_native_libs=False)
        entries = [("resources.arsc", TABLE[:40], (4, 0)), (NATIVE_LIBRARY, LIBRARY[:64], (4096, 0))]
        whole = zipkit.with_block(zipkit.laid_out_zip([("AndroidManifest.xml", manifest, (4, 0)), *entries]),
                                  zipkit.signing_block([(zipkit.V2, zipkit.certified_signers(b"key one"))]))
        padding = range(*re.search(rb"\0{256,}", whole).span())  # the library's: nothing reads it
        damaged = [whole[:i] + bytes([whole[i] ^ flip]) + whole[i + 1:] for i in range(len(whole))
                   if i not in padding for flip in (0x01, 0x80, 0xFF)]
        damaged += [signed_by(b"key one", *entries, manifest=manifest[:n]) for n in range(len(manifest))]
        answers = set()
        for data in damaged:
            self.state.files["/data/local/tmp/x.apk"] = data
            said = emudevice.pm_install(self.state, "/data/local/tmp/x.apk")
            self.assertRegex(said, r"\A(Success|Failure \[[^\n]*\])\n\Z")
            answers.add(said.split(":")[0])
        self.assertEqual(answers, {"Success\n", "Failure [INSTALL_PARSE_FAILED_NOT_APK",
                                   "Failure [INSTALL_PARSE_FAILED_NO_CERTIFICATES",
                                   "Failure [INSTALL_FAILED_INVALID_APK", "Failure [-124",
                                   "Failure [INSTALL_FAILED_UPDATE_INCOMPATIBLE"})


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
                snap = self.state.snapshot()
                self.assertEqual(len(snap["installed"]), 1)
                self.assertEqual({name: hashlib.sha256(c).hexdigest() for name, c in snap["packages"].items()},
                                 {"org.example.quillsample": self.material.certificate_digest},
                                 "the device read the test key's certificate from the signature")



class NativeCodeAndKeysOnTheDevice(InstallOnTheDevice):
    """The sample with native code through the real zipalign, apksigner and adb: aligned as the
    line was before -p, its library stays off a page boundary; quillpush's line puts it on one;
    a second test key meets the app that the first installed."""

    def test_refused_unaligned_installed_aligned_and_another_key_only_after_uninstall(self):
        self.material.put_into(self.scratch.work)
        package = native_package(self.scratch.path("native.apk"))
        unaligned = sign_apk(self.material.dir, package, self.scratch.path("native-signed.apk"), align=("-v", "4"))
        check = subprocess.run(["zipalign", "-c", "-p", "-v", "4", unaligned], capture_output=True, text=True)
        self.assertIn(f"{NATIVE_LIBRARY} (BAD - 1156)\n", check.stdout)
        second = os.path.join(self.scratch.dir, "second key")
        subprocess.run([os.path.join(REPO, "scripts", "make-test-key.sh"), second], check=True,
                       capture_output=True, timeout=60)
        keys = {"first": self.material.dir, "second": second}
        digests = {"first": self.material.certificate_digest,
                   "second": certificate_digest(os.path.join(second, "testkey.x509.pem"))}
        steps = [
            # what runs, the key pair put into the folder first, what the device answers, the key
            # the installed app is signed with afterwards
            (["cargodrop", "native-signed.apk"], None, NATIVE_REFUSAL, None),
            (["quillpush", "native.apk"], "first", "Success", "first"),
            (["quillpush", "native.apk"], "second", update_refusal(NATIVE_PACKAGE), "first"),
            (["adb", "uninstall", NATIVE_PACKAGE], None, "Success", None),
            (["quillpush", "native.apk"], "second", "Success", "second"),
        ]
        for argv, key, answer, signer in steps:
            with self.subTest(argv=argv, key=key):
                for name in ("testkey.pk8", "testkey.x509.pem") if key else ():
                    shutil.copy(os.path.join(keys[key], name), self.scratch.work)
                if argv[0] == "adb":
                    run = self.adb("-s", self.serial, *argv[1:])
                    self.assertEqual(run.stdout.decode(), answer + "\n")
                    self.assertEqual(self.state.snapshot()["services"][-1], f"shell:pm 'uninstall' '{NATIVE_PACKAGE}'")
                else:
                    run = self.run_real(*argv)
                    self.assertEqual((run.err, run.status), ("", 0))
                    local = "Dist/Signed.apk" if argv[0] == "quillpush" else argv[1]
                    self.assertRegex(run.out, r"\A" + re.escape(OPEN) + r"[\s\S]*" + pushing(local)
                                     + re.escape(answer + "\n" + CLOSE + PAUSE) + r"\Z")
                    if argv[0] == "quillpush":
                        self.assertIn(f"    4096 {NATIVE_LIBRARY} (OK)\n", run.out, "zipalign's own report")
                packages = self.state.snapshot()["packages"]
                self.assertEqual({name: hashlib.sha256(c).hexdigest() for name, c in packages.items()},
                                 {NATIVE_PACKAGE: digests[signer]} if signer else {})


if __name__ == "__main__":
    unittest.main()
