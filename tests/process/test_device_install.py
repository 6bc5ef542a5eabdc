"""What the emulated device installs, judged by Android's own tools as a phone judges it: a zip,
its manifest read by aapt, signed and whole by Debian's apksigner, its libraries and resource
table mappable from the file, and the signer of the app it updates; with the real adb, zipalign
and apksigner through cargodrop and quillpush, the device's texts."""
import concurrent.futures
import io
import os
import re
import shutil
import struct
import subprocess
import unittest
import zipfile

import zipkit
from devicekit import (NATIVE_LIBRARY, NATIVE_PACKAGE, STREAMING, InstallOnTheDevice, compiled, device_state,
                       judging, manifest_xml, native_package, refused, shell, sign_apk, signed, signers,
                       skip_without_signing_tools, skip_unless_posix)
from expected import CLOSE, OPEN
from test_cargodrop import cargodrop_message
from signing_support import APKSIGNER_JAR, REPO, SigningMaterial, certificate_digest
from target import PAUSE

STAGED = r"/data/app/vmdl\d+\.tmp/base\.apk"
NOT_APK = (r"Failure \[INSTALL_PARSE_FAILED_NOT_APK: Failed to parse (?P<p>" + STAGED
           + r"): Failed to load asset path (?P=p)\]")
NO_CERTIFICATES, UNEXPECTED = "INSTALL_PARSE_FAILED_NO_CERTIFICATES", "INSTALL_PARSE_FAILED_UNEXPECTED_EXCEPTION"
NATIVE_REFUSAL = "Failure [INSTALL_FAILED_INVALID_APK: Failed to extract native libraries, res=-2]"
ARSC_REFUSAL = ("Failure [-124: Failed parse during installPackageLI: Targeting R+ (version 30 and above) "
                "requires the resources.arsc of installed APKs to be stored uncompressed and aligned on a "
                "4-byte boundary]")
# apksigner's reasons, after the phone's words
UNSIGNED = re.escape("Attempt to get length of null array")
DIGEST_MISMATCH = (r"APK Signature Scheme v3 signer #1: APK integrity check failed\. CHUNKED_SHA256 digest "
                   r"mismatch\. Expected: <[0-9a-f]{64}>, actual: <[0-9a-f]{64}>")
STRIPPED = (r"JAR signer \w+\.RSA: JAR signature META-INF/\w+\.SF indicates the APK is signed using APK "
            r"Signature Scheme v2 but no such signature was found\. Signature stripped\?")
V2_REQUIRED = re.escape("Target SDK version 30 requires a minimum of signature scheme v2; the APK is not "
                        "signed with this or a later signature scheme")
CORRUPT_MANIFEST = re.escape("Resource AndroidManifest.xml is corrupt")


def no_certificates(reason):
    """A phone's answer to a package whose signature does not verify (a pattern of the whole)."""
    return r"Failure \[" + NO_CERTIFICATES + ": Failed to collect certificates from " + STAGED + ": " + reason + r"\]"


def unexpected(reason):
    """A phone's answer to a package whose manifest it cannot read (a pattern of the whole)."""
    return r"Failure \[" + UNEXPECTED + ": Failed to parse " + STAGED + ": " + reason + r"\]"


def older_sdk(reason):
    """A phone's answer to a package that wants a newer SDK than the device's (30)."""
    return ("Failure [INSTALL_FAILED_OLDER_SDK: Failed parse during installPackageLI: /data/app/vmdl1.tmp/base.apk "
            f"(at Binary XML file line #1): {reason}]")


def downgrade_refusal(new, old):
    return (f"Failure [INSTALL_FAILED_VERSION_DOWNGRADE: Downgrade detected: Update version code {new} is older "
            f"than current {old}]")


def update_refusal(name):
    return (f"Failure [INSTALL_FAILED_UPDATE_INCOMPATIBLE: Existing package {name} signatures do not "
            "match newer version; ignoring!]")


CHECKED = "org.example.check"
LIBRARY = b"\x7fELF" + bytes(range(256)) * 8


class JudgedPackagesTest(unittest.TestCase):
    """pm install on a device of its own per case, with real packages: manifests and a resource
    table compiled by aapt, laid out as each case wants, signed by apksigner with fresh keys."""

    @classmethod
    def setUpClass(cls):
        cls.keys = []
        skip_unless_posix()
        skip_without_signing_tools()
        cls.keys = [SigningMaterial(), SigningMaterial()]
        cls.digests = [frozenset({key.certificate_digest}) for key in cls.keys]

    @classmethod
    def tearDownClass(cls):
        for key in cls.keys:
            key.close()

    def setUp(self):
        self.state = device_state.State()

    def install(self, data, *switches):
        self.state.files["/data/local/tmp/x.apk"] = data
        return shell.run_command(self.state, " ".join(["pm install -t", *switches, "/data/local/tmp/x.apk"]))

    def package(self, manifest=None, entries=(), key=0, *switches):
        """A signed package: the compiled manifest (by default org.example.check targeting SDK 30),
        deflated, then the laid-out entries."""
        return self.packages([(manifest, entries)], key, *switches)[0]

    def packages(self, cases, key=0, *switches):
        """packages() of several (manifest, entries), signed side by side."""
        unsigned = [zipkit.laid_out_zip([("AndroidManifest.xml", self.manifest(m), "deflated"), *entries])
                    for m, entries in cases]
        return signed(self.keys[key].dir, unsigned, *switches)

    @staticmethod
    def manifest(text):
        return compiled(manifest_xml(target_sdk=30) if text is None else text)[0]


class PackageCheck(JudgedPackagesTest):

    def test_only_a_whole_signed_zip_is_accepted(self):
        sample = self.keys[0].sample
        with open(sample, "rb") as f:
            unsigned = f.read()
        signed_sample = sign_apk(self.keys[0].dir, sample, os.path.join(self.keys[0].dir, "signed.apk"))
        with open(signed_sample, "rb") as f:
            whole = f.read()
        v1_only = ["--v1-signing-enabled", "true", "--v2-signing-enabled", "false", "--v3-signing-enabled", "false"]
        v1_29, v1_30 = signed(self.keys[0].dir, [zipkit.laid_out_zip(
            [("AndroidManifest.xml", self.manifest(manifest_xml(target_sdk=target)), "deflated")])
            for target in (29, 30)], *v1_only)
        at, _, _, directory = zipkit.end_record(whole)
        certificate = subprocess.run(["openssl", "x509", "-in", os.path.join(self.keys[0].dir, "testkey.x509.pem"),
                                      "-outform", "DER"], check=True, capture_output=True, timeout=60).stdout
        cases = [
            # what the file is, its bytes, the device's answer (a pattern)
            ("text", b"hello, device\n", NOT_APK),
            ("empty file", b"", NOT_APK),
            ("only a local header", b"PK\x03\x04" + b"\0" * 400, NOT_APK),
            ("end record pointing past itself", unsigned[:-6] + b"\xff\xff\x00\x00\x00\x00", NOT_APK),
            ("zip, unsigned", unsigned, no_certificates(UNSIGNED)),
            ("a v1 manifest and no signature", zipkit.with_entry_added(
                unsigned, "META-INF/MANIFEST.MF", b"Manifest-Version: 1.0\r\n\r\n"), no_certificates(UNSIGNED)),
            ("signed as quillmark signs", whole, "Success"),
            ("signed v1 only, target 29", v1_29, "Success"),
            ("signed v1 only, target 30", v1_30, no_certificates(V2_REQUIRED)),
            # what changes after the signing
            ("the first local header's time changed", zipkit.flipped(whole, 10), no_certificates(DIGEST_MISMATCH)),
            ("an entry added", zipkit.with_entry_added(whole), no_certificates(STRIPPED)),
            ("a byte of the central directory changed", zipkit.flipped(whole, directory + 12),
             no_certificates(DIGEST_MISMATCH)),
            ("a byte of the certificate in the signing block changed",
             zipkit.flipped(whole, whole.rindex(certificate) + 200), no_certificates(".+")),
            ("the signing block's magic changed", zipkit.flipped(whole, directory - 1), no_certificates(STRIPPED)),
            ("the end record's comment length changed", zipkit.flipped(whole, at + 20), NOT_APK),
        ]
        for what, data, answer in cases:
            with self.subTest(what):
                self.state = device_state.State()
                said = self.install(data)
                self.assertRegex(said, r"\A" + answer + r"\n\Z")
                accepted = answer == "Success"
                self.assertEqual(self.state.installed, [("/data/local/tmp/x.apk", data)] if accepted else [])
                self.assertEqual(list(signers(self.state).values()), [self.digests[0]] if accepted else [])
                self.assertEqual(self.state.log, [])

    def test_a_manifest_that_aapt_cannot_read_is_refused_before_the_signature(self):
        good = self.manifest(None)
        unsigned_text = zipkit.laid_out_zip([("AndroidManifest.xml", b"<manifest package='x'/>", "deflated")])
        no_manifest, text, cut = signed(self.keys[0].dir, [
            zipkit.laid_out_zip([("classes.dex", b"dex\n", "deflated")]),
            unsigned_text,
            zipkit.laid_out_zip([("AndroidManifest.xml", good[:300], "deflated")])])
        cases = [
            # what, the package, the device's answer (a pattern)
            ("no manifest", no_manifest,
             unexpected(re.escape("dump failed because resource AndroidManifest.xml not found"))),
            ("a text manifest", text, unexpected(CORRUPT_MANIFEST)),
            ("a manifest cut short", cut, unexpected(CORRUPT_MANIFEST)),
            ("a text manifest, unsigned", unsigned_text, unexpected(CORRUPT_MANIFEST)),
        ]
        for what, data, answer in cases:
            with self.subTest(what):
                self.state = device_state.State()
                self.assertRegex(self.install(data), r"\A" + answer + r"\n\Z")
                self.assertEqual((self.state.installed, self.state.packages, self.state.log), ([], {}, []))

    def test_a_damaged_package_never_breaks_the_device(self):
        """Each byte of the zip's structure (local headers, central directory, end record)
        changed: the zip reading that comes before the tools gives the entries or refuses the
        bytes, never an error. A change in each field that places an entry, judged whole, is
        refused."""
        manifest = manifest_xml(target_sdk=30, extract_native_libs=False)
        whole = self.package(manifest, [("resources.arsc", compiled(manifest, table=True)[1], (4, 0)),
                                        (NATIVE_LIBRARY, LIBRARY[:64], (4096, 0))], 0,
                             "--v1-signing-enabled", "false")  # the three entries alone
        end, count, size, directory = zipkit.end_record(whole)
        with zipfile.ZipFile(io.BytesIO(whole)) as z:
            # each local header's fixed part and name (its extra field holds the alignment's padding)
            headers = [(info.header_offset, 30 + len(info.filename)) for info in z.infolist()]
        structure = [at for start, length in headers + [(directory, end + 22 - directory)]
                     for at in range(start, start + length)]
        for at in structure:
            for mask in (0x01, 0x80, 0xFF):
                try:
                    judging.zip_layout(zipkit.flipped(whole, at, mask))
                except judging.NotAZip:
                    pass
        records = self.central_records(whole, directory, count)
        # method and name length of each local header, where each record says its header is,
        # where the end record says the directory is, the signing block's magic
        places = ([start + field for start, _ in headers for field in (8, 26)]
                  + [start + 42 for start in records] + [end + 16, directory - 1])

        def install(at):
            state = device_state.State()
            state.files["/data/local/tmp/x.apk"] = zipkit.flipped(whole, at, 0xFF)
            return shell.run_command(state, "pm install -t /data/local/tmp/x.apk"), state.installed
        answers = set()
        with concurrent.futures.ThreadPoolExecutor(4) as pool:  # each judging starts a JVM
            for at, (said, installed) in zip(places, pool.map(install, places)):
                with self.subTest(at=at):
                    self.assertRegex(said, r"\AFailure \[[^\n]*\]\n\Z")
                    self.assertEqual(installed, [])
                    answers.add(said.split(":")[0])
        self.assertEqual(answers, {"Failure [INSTALL_PARSE_FAILED_NOT_APK", "Failure [" + NO_CERTIFICATES,
                                   "Failure [" + UNEXPECTED})

    @staticmethod
    def central_records(data, offset, count):
        """Where each central directory record starts."""
        records = []
        for _ in range(count):
            records.append(offset)
            name, extra, comment = struct.unpack_from("<HHH", data, offset + 28)
            offset += 46 + name + extra + comment
        return records


class PhoneCheck(JudgedPackagesTest):
    """What a phone reads in a package that verifies: its manifest's SDK levels and
    extractNativeLibs, each entry's layout, its signer."""

    def test_libraries_and_resource_table_must_be_mappable_from_the_file(self):
        m = manifest_xml
        kept = m(target_sdk=30, extract_native_libs=False)
        table = compiled(kept, table=True)[1]
        library = NATIVE_LIBRARY
        cases = [
            # what, manifest, entries after it, what the device answers
            ("library on a page boundary", kept, [(library, LIBRARY, (4096, 0))], "Success"),
            ("library 1156 bytes past one", kept, [(library, LIBRARY, (4096, 1156))], NATIVE_REFUSAL),
            ("library compressed", kept, [(library, LIBRARY, "deflated")], NATIVE_REFUSAL),
            ("the second library unaligned", kept, [("lib/x86/libquill.so", LIBRARY, (4096, 0)),
                                                    (library, LIBRARY, (4096, 4))], NATIVE_REFUSAL),
            ("libraries extracted", m(target_sdk=30, extract_native_libs=True),
             [(library, LIBRARY, "deflated"), ("lib/x86/libquill.so", LIBRARY, (4096, 1))], "Success"),
            ("extractNativeLibs unset: extracted", m(target_sdk=30), [(library, LIBRARY, (4096, 3))], "Success"),
            ("a .so outside lib/", kept, [("assets/libquill.so", LIBRARY, (4096, 3))], "Success"),
            ("table stored on a 4-byte boundary", kept, [("resources.arsc", table, (4, 0))], "Success"),
            ("table 2 bytes past one", kept, [("resources.arsc", table, (4, 2))], ARSC_REFUSAL),
            ("table compressed", kept, [("resources.arsc", table, "deflated")], ARSC_REFUSAL),
            ("table compressed, target 29", m(target_sdk=29), [("resources.arsc", table, "deflated")], "Success"),
            ("target from minSdkVersion 30", m(min_sdk=30), [("resources.arsc", table, (4, 1))], ARSC_REFUSAL),
            ("no SDK versions: target 1", m(), [("resources.arsc", table, "deflated")], "Success"),
            ("codename target", m(min_sdk=24, target_sdk="S"), [("resources.arsc", table, "deflated")],
             ARSC_REFUSAL),
            ("a table in a folder", kept, [("res/resources.arsc", table, "deflated")], "Success"),
            ("unaligned library and table: the library first", kept,
             [("resources.arsc", table, "deflated"), (library, LIBRARY, (4096, 2))], NATIVE_REFUSAL),
            # the minimum SDK against the device's 30
            ("minSdkVersion 30", m(min_sdk=30, target_sdk=30), [], "Success"),
            ("minSdkVersion 33", m(min_sdk=33, target_sdk=33), [],
             older_sdk("Requires newer sdk version #33 (current version is #30)")),
            ("minSdkVersion a codename", m(min_sdk="Tiramisu"), [],
             older_sdk("Requires development platform Tiramisu but this is a release platform.")),
            ("minSdkVersion 33 and an unaligned table: the SDK first", m(min_sdk=33),
             [("resources.arsc", table, "deflated")],
             older_sdk("Requires newer sdk version #33 (current version is #30)")),
            ("minSdkVersion 33 and an unaligned library: the library first", m(min_sdk=33, extract_native_libs=False),
             [(library, LIBRARY, (4096, 2))], NATIVE_REFUSAL),
        ]
        packages = self.packages([(manifest, entries) for _, manifest, entries, _ in cases])
        for (what, _, _, answer), data in zip(cases, packages):
            with self.subTest(what):
                self.state = device_state.State()
                self.assertEqual(self.install(data), answer + "\n")
                accepted = answer == "Success"
                self.assertEqual(signers(self.state), {CHECKED: self.digests[0]} if accepted else {})
                self.assertEqual(len(self.state.installed), accepted)
                self.assertEqual(self.state.log, [])

    def test_another_signer_is_refused_until_the_app_is_uninstalled(self):
        first, second = self.digests
        other = manifest_xml("org.example.other")
        by_first = self.package()
        by_second, other_by_second = self.packages([(None, ()), (other, ())], key=1)
        steps = [
            # device command, what it answers, the packages afterwards
            (by_first, "Success", {CHECKED: first}),
            (by_first, "Success", {CHECKED: first}),
            (by_second, update_refusal(CHECKED), {CHECKED: first}),
            (other_by_second, "Success", {CHECKED: first, "org.example.other": second}),
            ("pm uninstall org.example.check", "Success", {"org.example.other": second}),
            ("pm uninstall org.example.check", "Failure [DELETE_FAILED_INTERNAL_ERROR]", {"org.example.other": second}),
            (by_second, "Success", {CHECKED: second, "org.example.other": second}),
        ]
        self.walk(steps)
        self.assertEqual(len(self.state.installed), 4)

    def test_an_update_keeps_the_signers_and_goes_no_lower_without_d(self):
        first, second = self.digests
        both = first | second
        m = manifest_xml
        v1, v2, v3 = (self.package(m(version_code=code, target_sdk=30)) for code in (1, 2, 3))
        next_signer = ["--v3-signing-enabled", "false", "--next-signer", "--v1-signer-name", "SECOND",
                       "--key", os.path.join(self.keys[1].dir, "testkey.pk8"),
                       "--cert", os.path.join(self.keys[1].dir, "testkey.x509.pem")]
        v2_both, v4_both = self.packages([(m(version_code=code, target_sdk=30), ()) for code in (2, 4)], 0,
                                         *next_signer)
        v1_second = self.package(m(version_code=1, target_sdk=30), (), 1)
        shell_29, shell_31 = self.packages([(m("com.android.shell", version_code=code), ()) for code in (29, 31)])
        steps = [
            # device command (a package, with pm install's switches), its answer, the packages afterwards
            (v2, "Success", {CHECKED: first}),
            (v1, downgrade_refusal(1, 2), {CHECKED: first}),
            ((v1, "-d"), "Success", {CHECKED: first}),
            (v3, "Success", {CHECKED: first}),
            (v3, "Success", {CHECKED: first}),
            (v4_both, update_refusal(CHECKED), {CHECKED: first}),
            (v1_second, downgrade_refusal(1, 3), {CHECKED: first}),
            ((v1_second, "-d"), update_refusal(CHECKED), {CHECKED: first}),
            ("pm uninstall org.example.check", "Success", {}),
            (v4_both, "Success", {CHECKED: both}),
            ((v2_both, "-d"), "Success", {CHECKED: both}),
            ((v3, "-d"), update_refusal(CHECKED), {CHECKED: both}),
            # an app of the system image (versionCode 30, the platform's key)
            (shell_29, downgrade_refusal(29, 30), {CHECKED: both}),
            (shell_31, update_refusal("com.android.shell"), {CHECKED: both}),
        ]
        self.walk(steps)
        self.assertEqual(self.state.packages[CHECKED].version_code, 2)

    def walk(self, steps):
        for step, (command, answer, packages) in enumerate(steps):
            with self.subTest(step=step, answer=answer):
                if isinstance(command, str):
                    said = shell.run_command(self.state, command)
                else:
                    data, *switches = command if isinstance(command, tuple) else (command,)
                    said = self.install(data, *switches)
                self.assertEqual(said, answer + "\n")
                self.assertEqual(signers(self.state), packages)

    def test_the_same_bytes_are_judged_once(self):
        data = self.package(manifest_xml("org.example.once"))
        runs = []
        real = judging.run_tool

        def counted(argv):
            runs.append(argv[0])
            return real(argv)
        judging.run_tool = counted
        self.addCleanup(setattr, judging, "run_tool", real)
        for device in range(2):
            with self.subTest(device=device):
                self.state = device_state.State()
                self.assertEqual(self.install(data), "Success\n")
        self.assertEqual(runs, ["aapt", "java", "aapt"], "one judging, for both devices")
class InstallChecksThroughThePrograms(InstallOnTheDevice):

    def test_what_a_phone_refuses_cargodrop_gets_refused(self):
        self.material.put_into(self.scratch.work)
        files = {"notes.apk": b"not a package\n",
                 "tampered.apk": zipkit.flipped(self.signed_bytes, 10),
                 "added.apk": zipkit.with_entry_added(self.signed_bytes),
                 "text-manifest.apk": signed(self.material.dir, [zipkit.laid_out_zip(
                     [("AndroidManifest.xml", b"<manifest package='org.example.text'/>\n", "deflated")])])[0]}
        for name, data in files.items():
            with open(self.scratch.path(name), "wb") as f:
                f.write(data)
        cases = [
            # package, the device's answer (a pattern)
            ("sample.apk", no_certificates(UNSIGNED)),
            ("notes.apk", NOT_APK),
            ("tampered.apk", no_certificates(DIGEST_MISMATCH)),
            ("added.apk", no_certificates(STRIPPED)),
            ("text-manifest.apk", unexpected(CORRUPT_MANIFEST)),
        ]
        for package, answer in cases:
            with self.subTest(package=package):
                run = self.run_real("cargodrop", package)
                self.assertEqual((run.out, run.status), (OPEN + cargodrop_message(package) + STREAMING + CLOSE + PAUSE, 0))
                self.assertRegex(run.err, refused(package, answer))
        snap = self.state.snapshot()
        self.assertEqual((snap["installed"], snap["packages"], snap["log"]), ([], {}, []))

    def test_quillpush_installs_the_package_cargodrop_was_refused(self):
        self.material.put_into(self.scratch.work)
        refused_run = self.run_real("cargodrop", "sample.apk")
        self.assertIn(NO_CERTIFICATES, refused_run.err)
        run = self.run_real("quillpush", "sample.apk")
        self.assertEqual(run.status, 0, run.out + run.err)
        self.assertTrue(run.out.endswith(STREAMING + "Success\n" + CLOSE + PAUSE), run.out)
        self.assertReceived(self.signed_bytes)

    def test_each_signature_scheme_alone(self):
        schemes = {"v1": "--v1-signing-enabled", "v2": "--v2-signing-enabled", "v3": "--v3-signing-enabled"}
        # the sample targets SDK 30, for which a phone wants v2 or later
        answers = {"v1": no_certificates(V2_REQUIRED), "v2": "Success", "v3": "Success"}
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
                accepted = answers[scheme] == "Success"
                self.assertEqual(run.status, 0)
                if accepted:
                    self.assertEqual((run.out, run.err), (OPEN + cargodrop_message(os.path.basename(out)) + STREAMING
                                                          + "Success\n" + CLOSE + PAUSE, ""))
                else:
                    self.assertRegex(run.err, refused(os.path.basename(out), answers[scheme]))
                snap = self.state.snapshot()
                self.assertEqual(len(snap["installed"]), accepted)
                self.assertEqual(signers(self.state), {"org.example.quillsample": frozenset(
                                 {self.material.certificate_digest})} if accepted else {},
                                 "the device took the test key's certificate from apksigner")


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
        digests = {"first": frozenset({self.material.certificate_digest}),
                   "second": frozenset({certificate_digest(os.path.join(second, "testkey.x509.pem"))})}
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
                    self.assertEqual(self.state.snapshot()["services"][-1],
                                     f"shell:cmd package 'uninstall' '{NATIVE_PACKAGE}'")
                else:
                    run = self.run_real(*argv)
                    self.assertEqual(run.status, 0)
                    local = "Dist/Signed.apk" if argv[0] == "quillpush" else argv[1]
                    accepted = answer == "Success"
                    self.assertTrue(run.out.startswith(OPEN), run.out)
                    self.assertTrue(run.out.endswith(STREAMING + ("Success\n" if accepted else "") + CLOSE + PAUSE),
                                    run.out)
                    self.assertEqual(run.err, "" if accepted else f"adb: failed to install {local}: {answer}\n")
                    if argv[0] == "quillpush":
                        self.assertIn(f"    4096 {NATIVE_LIBRARY} (OK)\n", run.out, "zipalign's own report")
                self.assertEqual(signers(self.state), {NATIVE_PACKAGE: digests[signer]} if signer else {})


if __name__ == "__main__":
    unittest.main()
