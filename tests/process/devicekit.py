"""End-to-end tests against the emulated device, through Debian's real adb.

Each test gets its own device (the package tests/device/emudevice, on a thread of the test process) and
its own adb server on a private port; the cleanups kill the server and stop the device.
"""
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import zipfile

import zipkit
from adb_server import RealAdbServer, debian_adb
from process_test import ProcessTest
from signing_support import APKSIGNER_JAR, REPO, SigningMaterial
from target import WINDOWS

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "device"))
from emudevice import judging, packages, shell, wire  # noqa: E402,F401  the modules the tests read
from emudevice import state as device_state  # noqa: E402,F401

LIFETIME = 90  # seconds: the device stops by itself even if a cleanup never runs


def skip_unless_posix():
    """Skips (raises SkipTest) for the Windows build."""
    if WINDOWS:
        raise unittest.SkipTest("the emulated device is driven through POSIX builds only")


def skip_unless_ready():
    """Skips (raises SkipTest) off POSIX or without Debian's adb."""
    skip_unless_posix()
    if debian_adb() is None:
        raise unittest.SkipTest("Debian's adb is not installed")


class DeviceProcessTest(ProcessTest):
    """A fresh device and adb server per test; tether() makes the device known with airtether."""

    def setUp(self):
        skip_unless_ready()
        super().setUp()
        self.device = self.add_device()
        self.server = self.enterContext(RealAdbServer())
        self.serial = self.device.serial
        self.port = str(self.device.port)

    def add_device(self):
        device = wire.Device(lifetime=LIFETIME).start()
        self.addCleanup(self.stop_device, device)
        return device

    def stop_device(self, device):
        device.stop()
        self.assertEqual(device.errors, [], "the device itself failed")

    @property
    def state(self):
        return self.device.state

    def adb(self, *args, timeout=30, **kw):
        return subprocess.run([self.server.adb, *args], env={**os.environ, **self.server.env},
                              capture_output=True, timeout=timeout, **kw)

    def run_real(self, program, *args, **kw):
        """The program with the real tools on PATH and the test's adb server."""
        return self.run_program(program, *args, env=self.server.env, path=self.server.path(), **kw)

    def tether(self, device=None):
        """Makes a device known to the server the way a user does: airtether 127.0.0.1: PORT."""
        device = device or self.device
        run = self.run_real("airtether", "127.0.0.1:", str(device.port))
        self.assertIn(f"connected to {device.serial}\n", run.out)
        self.assertEqual(self.adb("-s", device.serial, "get-state").stdout, b"device\n")
        return run

    def terminal(self, program, *args):
        """The program on a terminal, with the real tools on PATH and the test's adb server."""
        return super().terminal(program, *args, env=self.server.env, path=self.server.path())


def sign_apk(folder, apk, out, align=("-p", "-v", "4")):
    """Aligns and signs as the signing pipeline does (or with other zipalign options), with the
    key files in `folder`."""
    aligned = os.path.join(tempfile.mkdtemp(dir=folder), "aligned.apk")
    subprocess.run(["zipalign", *align, apk, aligned], check=True, capture_output=True, timeout=60)
    subprocess.run(["java", "-jar", APKSIGNER_JAR, "sign", "--key", "testkey.pk8",
                    "--cert", "testkey.x509.pem", "--out", out, aligned],
                   cwd=folder, check=True, capture_output=True, timeout=120)
    shutil.rmtree(os.path.dirname(aligned))
    return out


NATIVE_PACKAGE = "org.example.quillnative"
NATIVE_LIBRARY = "lib/arm64-v8a/libquill.so"


def native_package(path):
    """The sample with native code (tests/sample/native): its manifest says
    extractNativeLibs="false" and targets SDK 30; a stand-in library is stored with its data
    1156 bytes past a page boundary, as a rebuilt package may have it."""
    subprocess.run([os.path.join(REPO, "scripts", "make-sample-apk.sh"), path,
                    os.path.join(REPO, "tests", "sample", "native", "AndroidManifest.xml")],
                   check=True, capture_output=True, timeout=60)
    with zipfile.ZipFile(path) as z:
        entries = [(info.filename, z.read(info), "deflated") for info in z.infolist()]
    library = b"\x7fELF\x02\x01\x01" + bytes(range(256)) * 32
    with open(path, "wb") as f:
        f.write(zipkit.laid_out_zip(entries + [(NATIVE_LIBRARY, library, (4096, 1156))]))
    return path


FRAMEWORK_RES = "/usr/share/android-framework-res/framework-res.apk"


def manifest_xml(package="org.example.check", min_sdk=None, target_sdk=None, extract_native_libs=None,
                 version_code=None):
    """An AndroidManifest.xml's text, on one line: <manifest package versionCode> with <uses-sdk>
    and <application>."""
    sdk = "".join(f' android:{name}="{value}"' for name, value in
                  (("minSdkVersion", min_sdk), ("targetSdkVersion", target_sdk)) if value is not None)
    application = ("" if extract_native_libs is None
                   else f' android:extractNativeLibs="{str(extract_native_libs).lower()}"')
    version = "" if version_code is None else f' android:versionCode="{version_code}"'
    return (f'<manifest xmlns:android="http://schemas.android.com/apk/res/android" package="{package}"{version}>'
            f"<uses-sdk{sdk}/><application{application}/></manifest>\n")


def compiled(manifest, table=False):
    """(AndroidManifest.xml, resources.arsc or None) as aapt compiles the manifest's text against
    the framework resources, the table from one string resource."""
    with tempfile.TemporaryDirectory(prefix="compiled-") as folder:
        with open(os.path.join(folder, "AndroidManifest.xml"), "w") as f:
            f.write(manifest)
        resources = ["-S", os.path.join(folder, "res")] if table else []
        if table:
            os.makedirs(os.path.join(folder, "res", "values"))
            with open(os.path.join(folder, "res", "values", "strings.xml"), "w") as f:
                f.write('<resources><string name="hello">quill</string></resources>\n')
        out = os.path.join(folder, "out.apk")
        subprocess.run(["aapt", "package", "-f", "-M", os.path.join(folder, "AndroidManifest.xml"), *resources,
                        "-I", FRAMEWORK_RES, "-F", out], check=True, capture_output=True, timeout=60)
        with zipfile.ZipFile(out) as z:
            return z.read("AndroidManifest.xml"), z.read("resources.arsc") if table else None


def signed(key_folder, contents, *switches):
    """Each package (bytes) signed by Debian's apksigner with the key pair in key_folder, its
    entries where they were; several at a time, since each signing starts a JVM."""
    def sign(data):
        with tempfile.TemporaryDirectory(prefix="signed-") as folder:
            unsigned, out = os.path.join(folder, "in.apk"), os.path.join(folder, "out.apk")
            with open(unsigned, "wb") as f:
                f.write(data)
            status, said, err = SIGNER.java("sign", "--key", os.path.join(key_folder, "testkey.pk8"),
                                            "--cert", os.path.join(key_folder, "testkey.x509.pem"),
                                            "--min-sdk-version", "24", "--v4-signing-enabled", "false", *switches,
                                            "--out", out, unsigned)
            if status:
                raise AssertionError(f"apksigner sign failed: {said}{err}")
            with open(out, "rb") as f:
                return f.read()
    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        return list(pool.map(sign, contents))


SIGNER = judging.ClassArchive()  # the tests' own signings start as the device's verifications do


def skip_without_signing_tools():
    """Skips (raises SkipTest) naming the first tool or file that signing needs and this
    machine lacks."""
    for tool in ("aapt", "zipalign", "java", "openssl"):
        if shutil.which(tool) is None:
            raise unittest.SkipTest("not installed: " + tool)
    for path in (FRAMEWORK_RES, APKSIGNER_JAR):
        if not os.path.exists(path):
            raise unittest.SkipTest("not installed: " + path)


def signers(state):
    """Each installed app's name and the set of its signers' certificate digests."""
    with state.lock:
        return {name: app.certificates for name, app in state.packages.items()}


STREAMING = "Performing Streamed Install\n"  # what adb install prints as it streams the package


def refused(local, answer):
    """What adb install writes on its error stream when the device refuses the package (as a
    pattern, `answer` the device's own)."""
    return r"\Aadb: failed to install " + re.escape(local) + ": " + answer + r"\n\Z"


def streamed_install(size, *switches):
    """The service adb opens to stream an install of `size` bytes to a current phone."""
    return "abb_exec:" + "\0".join(["package", "install", *switches, "-S", str(size)])


class InstallOnTheDevice(DeviceProcessTest):
    @classmethod
    def setUpClass(cls):
        cls.material = None
        skip_unless_ready()
        skip_without_signing_tools()
        cls.material = SigningMaterial()
        # signing is deterministic: the same key and package give the same bytes
        cls.signed = sign_apk(cls.material.dir, cls.material.sample,
                              os.path.join(cls.material.dir, "reference-signed.apk"))
        with open(cls.signed, "rb") as f:
            cls.signed_bytes = f.read()

    @classmethod
    def tearDownClass(cls):
        if cls.material:
            cls.material.close()

    def setUp(self):
        super().setUp()
        self.tether()

    def forget_installs(self):
        """The device as if nothing had been installed yet, for the next case of a table."""
        with self.state.lock:
            self.state.installed.clear()
            self.state.packages.clear()

    def assertReceived(self, content):
        """The device got exactly these bytes streamed, as adb sends a package to a current phone
        (no copy left in a folder of the device), and installed them."""
        snap = self.state.snapshot()
        self.assertEqual(snap["services"][-1], streamed_install(len(content), "-t"))
        self.assertEqual(len(snap["installed"]), 1)
        path, data = snap["installed"][0]
        self.assertRegex(path, r"\A/data/app/vmdl\d+\.tmp/base\.apk\Z")
        self.assertEqual(data, content, "the device received other bytes than the signed file")
        self.assertEqual([f for f in snap["files"] if f.startswith("/data/")], [], "nothing was pushed")
        received = self.scratch.path("received.apk")
        with open(received, "wb") as f:
            f.write(data)
        status, digest, said = self.material.verify(received)
        self.assertEqual(status, 0, said)
        self.assertEqual(digest, self.material.certificate_digest, "signed with the test key")
