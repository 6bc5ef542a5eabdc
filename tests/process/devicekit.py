"""End-to-end tests against the emulated device, through Debian's real adb.

Each test gets its own device (tests/device/emudevice.py, on a thread of the test process) and
its own adb server on a private port; the cleanups kill the server and stop the device.
"""
import os
import pty
import re
import select
import signal
import shutil
import subprocess
import sys
import tempfile
import termios
import time
import unittest

from harness import BIN, TARGET, ProcessTest, RealAdbServer

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "device"))
import emudevice  # noqa: E402

LIFETIME = 90  # seconds: the device stops by itself even if a cleanup never runs
FRAMEWORK_RES = "/usr/share/android-framework-res/framework-res.apk"
APKSIGNER_JAR = "/usr/share/java/apksigner.jar"


def built(program):
    return os.access(os.path.join(BIN, program), os.X_OK)


def skip_unless_ready(programs=()):
    """Skips (raises SkipTest) off POSIX, without Debian's adb, or while a program is not built."""
    if TARGET != "posix":
        raise unittest.SkipTest("the emulated device is driven through POSIX builds only")
    if shutil.which("adb", path="/usr/bin:/usr/local/bin:" + os.environ.get("PATH", "")) is None:
        raise unittest.SkipTest("Debian's adb is not installed")
    missing = [p for p in programs if not built(p)]
    if missing:
        raise unittest.SkipTest("not built yet: " + ", ".join(missing))


class DeviceProcessTest(ProcessTest):
    """A fresh device and adb server per test. The device is made known with airtether, so a
    test needs it and its own `programs`, and is skipped while one of them is not built."""

    programs = ("airtether",)

    def setUp(self):
        skip_unless_ready(self.programs)
        super().setUp()
        self.device = self.add_device()
        self.server = RealAdbServer().__enter__()
        self.addCleanup(self.server.__exit__, None, None, None)
        self.serial = self.device.serial
        self.port = str(self.device.port)

    def add_device(self):
        device = emudevice.Device(lifetime=LIFETIME).start()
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
        term = Terminal([os.path.join(os.path.abspath(BIN), program), *args],
                        env={"PATH": self.server.path(), "LANG": "C.UTF-8", **self.server.env},
                        cwd=self.scratch.work)
        self.addCleanup(term.close)
        return term


def make_apk(folder, package="org.example.loopdemo"):
    """A small valid APK built by aapt against the framework resources."""
    manifest = os.path.join(folder, "AndroidManifest.xml")
    with open(manifest, "w") as f:
        f.write('<?xml version="1.0" encoding="utf-8"?>\n'
                '<manifest xmlns:android="http://schemas.android.com/apk/res/android"'
                f' package="{package}" android:versionCode="1" android:versionName="1.0">\n'
                '  <uses-sdk android:minSdkVersion="21" android:targetSdkVersion="30"/>\n'
                '  <application android:label="Loop demo"/>\n</manifest>\n')
    apk = os.path.join(folder, "unsigned.apk")
    subprocess.run(["aapt", "package", "-f", "-M", manifest, "-I", FRAMEWORK_RES, "-F", apk],
                   check=True, capture_output=True, timeout=60)
    os.remove(manifest)
    return apk


def make_test_key(folder):
    """testkey.pk8 and testkey.x509.pem, as the signing programs expect them."""
    pem = os.path.join(folder, "key.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", pem,
                    "-out", os.path.join(folder, "testkey.x509.pem"), "-days", "30",
                    "-subj", "/CN=Loopback Test"], check=True, capture_output=True, timeout=60)
    subprocess.run(["openssl", "pkcs8", "-topk8", "-outform", "DER", "-nocrypt", "-in", pem,
                    "-out", os.path.join(folder, "testkey.pk8")], check=True, capture_output=True,
                   timeout=60)
    os.remove(pem)


def sign_apk(folder, apk, out):
    """Aligns and signs as the signing pipeline does, with the key files in `folder`."""
    aligned = os.path.join(tempfile.mkdtemp(dir=folder), "aligned.apk")
    subprocess.run(["zipalign", "-v", "4", apk, aligned], check=True, capture_output=True, timeout=60)
    subprocess.run(["java", "-jar", APKSIGNER_JAR, "sign", "--key", "testkey.pk8",
                    "--cert", "testkey.x509.pem", "--out", out, aligned],
                   cwd=folder, check=True, capture_output=True, timeout=120)
    shutil.rmtree(os.path.dirname(aligned))
    return out


def apksigner_verify(path):
    return subprocess.run(["java", "-jar", APKSIGNER_JAR, "verify", path],
                          capture_output=True, timeout=120)


def signing_tools_missing():
    for tool in ("aapt", "zipalign", "java", "openssl"):
        if shutil.which(tool) is None:
            return tool
    for path in (FRAMEWORK_RES, APKSIGNER_JAR):
        if not os.path.exists(path):
            return path
    return None



class Terminal:
    """A program on a pseudo-terminal, as a console user would run it."""

    def __init__(self, argv, env, cwd=None):
        master, slave = pty.openpty()
        self.master = master
        self.proc = subprocess.Popen(argv, stdin=slave, stdout=slave, stderr=slave, env=env, cwd=cwd,
                                     start_new_session=True)
        os.close(slave)
        self.output = b""

    def read_until(self, token, timeout=10):
        """Reads until `token` has come (True) or the time is up or the terminal closed (False)."""
        deadline = time.monotonic() + timeout
        while token not in self.output:
            left = deadline - time.monotonic()
            if left <= 0:
                return False
            ready, _, _ = select.select([self.master], [], [], min(left, 0.1))
            if ready:
                try:
                    chunk = os.read(self.master, 4096)
                except OSError:
                    return token in self.output
                if not chunk:
                    return False
                self.output += chunk
        return True

    def type(self, data):
        """Types once the program reads keys itself (echo off), as no one types faster than that."""
        deadline = time.monotonic() + 10
        while termios.tcgetattr(self.master)[3] & termios.ECHO and time.monotonic() < deadline:
            time.sleep(0.01)
        os.write(self.master, data)

    def close(self):
        """Ends whatever of the session is left: the program and anything it started."""
        try:
            os.killpg(self.proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.proc.wait(timeout=10)
        os.close(self.master)


def pushed(local):
    """What adb install prints for one push install that the device accepted (as a pattern)."""
    return ("Performing Push Install\n" + re.escape(local) + r": 1 file pushed, 0 skipped\. [^\n]*\n"
            + "Success\n")


class InstallOnTheDevice(DeviceProcessTest):
    @classmethod
    def setUpClass(cls):
        cls.keys = None
        skip_unless_ready(cls.programs)
        missing = signing_tools_missing()
        if missing:
            raise unittest.SkipTest("not installed: " + missing)
        cls.keys = tempfile.mkdtemp(prefix="suite-keys-")
        make_test_key(cls.keys)
        cls.unsigned = make_apk(cls.keys)
        cls.signed = sign_apk(cls.keys, cls.unsigned, os.path.join(cls.keys, "reference-signed.apk"))
        with open(cls.signed, "rb") as f:
            cls.signed_bytes = f.read()

    @classmethod
    def tearDownClass(cls):
        if cls.keys:
            shutil.rmtree(cls.keys, ignore_errors=True)

    def setUp(self):
        super().setUp()
        self.tether()

    def assertReceived(self, remote, content):
        """The device got exactly these bytes at `remote`, installed them and removed the copy."""
        snap = self.state.snapshot()
        self.assertEqual(snap["services"][-3:], ["sync:", f"shell:pm 'install' '-t' '{remote}'",
                                                 f"shell:rm '{remote}' </dev/null"])
        self.assertEqual(len(snap["installed"]), 1)
        path, data = snap["installed"][0]
        self.assertEqual(path, remote)
        self.assertEqual(data, content, "the device received other bytes than the signed file")
        self.assertNotIn(remote, snap["files"])
        received = self.scratch.path("received.apk")
        with open(received, "wb") as f:
            f.write(data)
        verify = apksigner_verify(received)
        self.assertEqual(verify.returncode, 0, verify.stdout + verify.stderr)
