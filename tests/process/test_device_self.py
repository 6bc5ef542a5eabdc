"""The emulated device on its own: its wire protocol, and plain adb against it."""
import os
import re
import signal
import socket
import struct
import subprocess
import threading
import time
import unittest

import zipkit
from devicekit import (DeviceProcessTest, compiled, device_state, manifest_xml, packages, signed, signers,
                       skip_without_signing_tools, skip_unless_posix, skip_unless_ready, streamed_install, wire)
from signing_support import SigningMaterial
from terminal import Terminal

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
HOST_BANNER = b"host::features=remount_shell,abb_exec,abb,apex,fixed_push_mkdir,ls_v2,stat_v2,cmd,shell_v2"


class RawHost:
    """The host side of the transport, by hand, to pin down what adb leaves implicit."""

    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=5)

    def send(self, command, arg0, arg1, data=b""):
        self.sock.sendall(wire.HEADER.pack(command, arg0, arg1, len(data), sum(data) & 0xFFFFFFFF,
                                        command ^ 0xFFFFFFFF) + data)

    def receive(self, timeout=5):
        """The next message, or None when nothing comes within `timeout`."""
        self.sock.settimeout(timeout)
        try:
            header = self.exact(wire.HEADER.size)
        except socket.timeout:
            return None
        command, arg0, arg1, length, check, magic = wire.HEADER.unpack(header)
        assert magic == command ^ 0xFFFFFFFF, "bad magic"
        data = self.exact(length)
        assert check == sum(data) & 0xFFFFFFFF, "bad checksum"
        return command, arg0, arg1, data

    def exact(self, count):
        data = b""
        while len(data) < count:
            chunk = self.sock.recv(count - len(data))
            if not chunk:
                raise ConnectionError("device closed the connection")
            data += chunk
        return data

    def connect(self, version=0x01000001, max_payload=1024 * 1024):
        self.send(wire.A_CNXN, version, max_payload, HOST_BANNER)
        return self.receive()

    def close(self):
        self.sock.close()


class DeviceWire(unittest.TestCase):
    def setUp(self):
        skip_unless_posix()
        self.device = wire.Device(lifetime=60).start()
        self.addCleanup(self.device.stop)
        self.host = RawHost(self.device.port)
        self.addCleanup(self.host.close)

    def open(self, service, local_id=7):
        self.host.send(wire.A_OPEN, local_id, 0, service.encode() + b"\0")
        return self.host.receive()

    def test_handshake_takes_the_smaller_version_and_payload_and_asks_no_auth(self):
        cases = [
            # host version, host payload, device's answer
            (0x01000001, 1024 * 1024, (0x01000001, 1024 * 1024)),
            (0x01000000, 4096, (0x01000000, 4096)),
            (0x01000001, 16 * 1024 * 1024, (0x01000001, wire.MAX_PAYLOAD)),
        ]
        for version, payload, answer in cases:
            with self.subTest(version=hex(version), payload=payload):
                host = RawHost(self.device.port)
                self.addCleanup(host.close)
                command, arg0, arg1, banner = host.connect(version, payload)
                self.assertEqual(command, wire.A_CNXN)
                self.assertEqual((arg0, arg1), answer)
                self.assertEqual(banner, b"device::ro.product.name=loopback_phone;"
                                         b"ro.product.model=Loopback 7;ro.product.device=loopback;features=cmd,abb_exec")
                self.assertIsNone(host.receive(timeout=0.3), "nothing, and no AUTH, follows CNXN")

    def test_output_is_cut_to_the_payload_and_waits_for_each_okay(self):
        self.host.connect(max_payload=64)
        self.assertEqual(self.open("shell:cat /proc/meminfo")[:3], (wire.A_OKAY, 1, 7))
        received = b""
        while True:
            command, arg0, arg1, data = self.host.receive()
            self.assertEqual((arg0, arg1), (1, 7))
            if command == wire.A_CLSE:
                break
            self.assertEqual(command, wire.A_WRTE)
            self.assertLessEqual(len(data), 64)
            received += data
            self.assertIsNone(self.host.receive(timeout=0.05), "a second WRTE came before OKAY")
            self.host.send(wire.A_OKAY, 7, 1)
        self.assertEqual(received, device_state.MEMINFO.encode())

    def test_unknown_service_is_refused_with_close(self):
        self.host.connect()
        self.assertEqual(self.open("jdwp:1234", local_id=9), (wire.A_CLSE, 0, 9, b""))
        self.assertEqual(self.device.state.snapshot()["services"], ["jdwp:1234"])

    def test_sync_requests_split_anywhere_still_deliver_the_file(self):
        content = bytes(range(256)) * 300  # more than one DATA chunk of 64 KiB
        chunks = [content[i:i + 65536] for i in range(0, len(content), 65536)]
        def request(ident, payload=b"", length=None):
            return ident + struct.pack("<I", len(payload) if length is None else length) + payload
        requests = (request(b"STAT", b"/data/local/tmp") + request(b"SEND", b"/sdcard/blob.bin,33188")
                    + b"".join(request(b"DATA", c) for c in chunks)
                    + request(b"DONE", length=1700000000) + request(b"QUIT"))
        cuts = {  # where the host's WRTE messages end
            "whole": [len(requests)],
            "every 4099 bytes": list(range(4099, len(requests), 4099)) + [len(requests)],
            "headers byte by byte": list(range(1, 64)) + [len(requests)],
        }
        for name, ends in cuts.items():
            with self.subTest(cut=name):
                host = RawHost(self.device.port)
                self.addCleanup(host.close)
                host.connect()
                host.send(wire.A_OPEN, 3, 0, b"sync:\0")
                _, device_id, _, _ = host.receive()
                replies = b""
                for start, end in zip([0] + ends, ends):
                    host.send(wire.A_WRTE, 3, device_id, requests[start:end])
                    while True:  # the OKAY for our WRTE, and any replies in between
                        command, _, _, data = host.receive()
                        if command == wire.A_WRTE:
                            replies += data
                            host.send(wire.A_OKAY, 3, device_id)
                        else:
                            break
                    self.assertEqual(command, wire.A_OKAY)
                while True:
                    command, _, _, data = host.receive()
                    if command != wire.A_WRTE:
                        break
                    replies += data
                    host.send(wire.A_OKAY, 3, device_id)
                self.assertEqual(command, wire.A_CLSE, "QUIT closes the stream")
                mode = struct.unpack("<I", replies[4:8])[0]
                self.assertEqual((replies[:4], mode & 0o170000), (b"STAT", 0o040000))
                self.assertEqual(replies[16:], b"OKAY\0\0\0\0")
                self.assertEqual(self.device.state.snapshot()["files"]["/sdcard/blob.bin"], content)

    def answer(self, local_id):
        """What the device writes on the host's stream `local_id` until it closes it, each WRTE
        acknowledged."""
        received = b""
        while True:
            command, device_id, arg1, data = self.host.receive()
            self.assertEqual(arg1, local_id)
            if command == wire.A_CLSE:
                return received
            self.assertEqual(command, wire.A_WRTE)
            received += data
            self.host.send(wire.A_OKAY, local_id, device_id)

    def test_an_install_reads_the_stream_and_the_other_streams_go_on_while_it_waits(self):
        self.host.connect()
        began, released = threading.Event(), threading.Event()

        def held():
            began.set()
            released.wait(30)
        self.device.state.before_install = held
        services = ["exec:cmd package install -t -S 9", "abb_exec:package\0install\0-S\09", "shell:pm install -S 9"]
        for session, service in enumerate(services, 1):
            with self.subTest(service=service):
                began.clear()
                released.clear()
                command, device_id, _, _ = self.open(service, local_id=20)
                self.assertEqual(command, wire.A_OKAY)
                for part in (b"not a", b" zip"):  # the package, in two messages
                    self.host.send(wire.A_WRTE, 20, device_id, part)
                    self.assertEqual(self.host.receive()[0], wire.A_OKAY)
                self.assertTrue(began.wait(10), "the whole package came in")
                self.assertEqual(self.open("shell:getprop ro.product.model", local_id=30)[0], wire.A_OKAY)
                self.assertEqual(self.answer(30), b"Loopback 7\n", "served while the install waits")
                released.set()
                staged = f"/data/app/vmdl{session}.tmp/base.apk"
                self.assertEqual(self.answer(20).decode(), f"Failure [INSTALL_PARSE_FAILED_NOT_APK: Failed to parse "
                                                          f"{staged}: Failed to load asset path {staged}]\n")

    def test_listens_on_loopback_only_and_stops_by_itself(self):
        device = wire.Device(lifetime=0.5).start()
        self.addCleanup(device.stop)
        self.assertEqual(device.listener.getsockname()[0], "127.0.0.1")
        device.thread.join(timeout=5)
        self.assertFalse(device.thread.is_alive())
        with self.assertRaises(OSError):
            socket.create_connection(("127.0.0.1", device.port), timeout=2).close()


class PlainAdbTest(DeviceProcessTest):
    """Plain adb, no program of the suite: the device as adb itself sees it."""

    def setUp(self):
        super().setUp()
        connect = self.adb("connect", self.serial)
        self.assertEqual(connect.stdout, f"connected to {self.serial}\n".encode())

    def shell(self, *args):
        return self.adb("-s", self.serial, "shell", *args)


class DeviceThroughRealAdb(PlainAdbTest):

    def test_the_server_sees_the_banner(self):
        listing = self.adb("devices", "-l").stdout.decode()
        self.assertRegex(listing, re.escape(self.serial)
                         + r"\s+device product:loopback_phone model:Loopback_7 device:loopback")

    def test_shell_commands_answer_from_the_state(self):
        battery = device_state.BATTERY_TEMPLATE.format(level=76, status=2, ac="true")
        cases = [
            (["getprop", "ro.product.model"], "Loopback 7\n"),
            (["getprop", "ro.product.manufacturer"], "Emulated Devices\n"),
            (["getprop", "ro.build.version.release"], "11\n"),
            (["getprop", "no.such.property"], "\n"),
            (["cat", "/proc/cpuinfo"], device_state.CPUINFO),
            (["cat", "/proc/meminfo"], device_state.MEMINFO),
            (["df"], device_state.DF),
            (["wm", "size"], "Physical size: 1080x2340\n"),
            (["wm", "density"], "Physical density: 440\n"),
            (["dumpsys", "battery"], battery),
            (["nosuch", "x"], "/system/bin/sh: nosuch: inaccessible or not found\n"),
        ]
        for args, answer in cases:
            with self.subTest(args=args):
                run = self.shell(*args)
                self.assertEqual((run.stdout.decode(), run.returncode), (answer, 0))
        self.assertEqual(self.state.snapshot()["services"], ["shell:" + " ".join(a) for a, _ in cases])

    def test_the_client_joins_arguments_with_blanks_unquoted(self):
        self.shell("echo", "a b", "c")
        self.assertEqual(self.state.snapshot()["commands"], ["echo a b c"])

    def test_settings_change_and_reset(self):
        steps = [
            # shell arguments, answer, size, density afterwards
            (["wm", "size", "540x960"], "", "540x960", "440"),
            (["wm", "size"], "Physical size: 1080x2340\nOverride size: 540x960\n", "540x960", "440"),
            (["wm", "size", "huge"], "Error: bad size huge\n", "540x960", "440"),
            (["wm", "size", "reset"], "", "1080x2340", "440"),
            (["wm", "density", "320"], "", "1080x2340", "320"),
            (["wm", "density"], "Physical density: 440\nOverride density: 320\n", "1080x2340", "320"),
            (["wm", "density", "reset"], "", "1080x2340", "440"),
        ]
        for args, answer, size, density in steps:
            with self.subTest(args=args):
                self.assertEqual(self.shell(*args).stdout.decode(), answer)
                snap = self.state.snapshot()
                self.assertEqual((snap["size"], snap["density"]), (size, density))

    def test_input_methods_as_a_phone_has_them(self):
        latin, voice, pinyin = device_state.INPUT_METHODS
        unknown = "com.example.pinyin/.PinyinIME"
        steps = [
            # ime arguments, answer, enabled and selected afterwards
            (["list", "-s"], f"{latin}\n{voice}\n", [latin, voice], latin),
            (["list", "-a", "-s"], f"{latin}\n{voice}\n{pinyin}\n", [latin, voice], latin),
            (["set", pinyin], f"Unknown input method {pinyin} cannot be selected for user #0\n", [latin, voice], latin),
            (["enable", pinyin], f"Input method {pinyin}: now enabled for user #0\n", [latin, voice, pinyin], latin),
            (["enable", pinyin], f"Input method {pinyin}: already enabled for user #0\n",
             [latin, voice, pinyin], latin),
            (["set", pinyin], f"Input method {pinyin} selected for user #0\n", [latin, voice, pinyin], pinyin),
            (["list", "-s"], f"{latin}\n{voice}\n{pinyin}\n", [latin, voice, pinyin], pinyin),
            (["enable", unknown], f"Unknown input method {unknown} cannot be enabled for user #0\n",
             [latin, voice, pinyin], pinyin),
            (["set", unknown], f"Unknown input method {unknown} cannot be selected for user #0\n",
             [latin, voice, pinyin], pinyin),
            (["set", latin], f"Input method {latin} selected for user #0\n", [latin, voice, pinyin], latin),
        ]
        for args, answer, enabled, selected in steps:
            with self.subTest(args=args):
                self.assertEqual(self.shell("ime", *args).stdout.decode(), answer)
                snap = self.state.snapshot()
                self.assertEqual((snap["ime_enabled"], snap["ime_selected"]), (enabled, selected))
        self.assertEqual(self.state.snapshot()["ime_events"],
                         [(args[0], args[1]) for args, *_ in steps if args[0] != "list"])

    def test_install_of_a_file_that_is_no_package_fails_on_the_device(self):
        bogus = self.scratch.path("bogus.apk")
        with open(bogus, "wb") as f:
            f.write(b"not a zip")
        run = self.adb("-s", self.serial, "install", "-t", bogus)
        self.assertIn(b"INSTALL_PARSE_FAILED_NOT_APK", run.stdout + run.stderr)
        self.assertEqual(self.state.snapshot()["installed"], [])

    def test_interactive_shell_on_a_terminal(self):
        term = Terminal(self, [self.server.adb, "-s", self.serial, "shell"],
                        env={**os.environ, **self.server.env})
        term.read_until("loopback:/ $ ")
        term.type_keys("getprop ro.product.modelx\x7f\r")  # a typo, erased
        term.read_until("Loopback 7\r\nloopback:/ $ ")
        term.type_keys("exit\r")
        self.assertEqual(term.finish(), 0)
        self.assertEqual(self.state.snapshot()["services"], ["shell:"])
        self.assertEqual(self.state.snapshot()["commands"], ["getprop ro.product.model", "exit"])
        self.assertIn(b"getprop ro.product.modelx\b \b\r\nLoopback 7\r\n", term.seen)

    def test_connects_again_after_the_server_restarts(self):
        self.adb("kill-server")
        self.adb("start-server")
        self.assertEqual(self.adb("connect", self.serial).stdout, f"connected to {self.serial}\n".encode())
        self.assertEqual(self.shell("getprop", "ro.product.model").stdout, b"Loopback 7\n")
        self.assertEqual(self.state.snapshot()["connections"], 2)


class PackagesThroughRealAdb(PlainAdbTest):
    @classmethod
    def setUpClass(cls):
        cls.key = None
        skip_unless_ready()
        skip_without_signing_tools()
        cls.key = SigningMaterial()

    @classmethod
    def tearDownClass(cls):
        if cls.key:
            cls.key.close()

    def package(self, *entries):
        """org.example.check, signed with the class's key, with the entries after its manifest."""
        manifest = compiled(manifest_xml())[0]
        return signed(self.key.dir, [zipkit.laid_out_zip([("AndroidManifest.xml", manifest, "deflated"), *entries])])[0]

    def test_install_streams_the_package_through_the_binder_bridge(self):
        apk = self.scratch.path("demo.apk")
        content = self.package(("classes.dex", os.urandom(200000), "deflated"))
        with open(apk, "wb") as f:
            f.write(content)
        run = self.adb("-s", self.serial, "install", "-t", apk)
        self.assertEqual((run.stdout, run.stderr, run.returncode), (b"Performing Streamed Install\nSuccess\n", b"", 0))
        snap = self.state.snapshot()
        self.assertEqual(snap["services"], [streamed_install(len(content), "-t")])
        self.assertEqual(snap["installed"], [("/data/app/vmdl1.tmp/base.apk", content)])
        self.assertEqual(snap["sync_requests"], [], "nothing pushed")

    def test_a_pushed_package_installs_by_its_path(self):
        apk = self.scratch.path("demo.apk")
        content = self.package()
        with open(apk, "wb") as f:
            f.write(content)
        self.assertEqual(self.adb("-s", self.serial, "push", apk, "/data/local/tmp/").returncode, 0)
        cases = [
            # the path pm is given, its answer
            ("/data/local/tmp/nothing.apk", "Failure [INSTALL_FAILED_INVALID_URI: Unable to open file: "
                                            "/data/local/tmp/nothing.apk]\n"),
            ("/data/local/tmp/demo.apk", "Success\n"),
        ]
        for path, answer in cases:
            with self.subTest(path=path):
                self.assertEqual(self.shell("pm", "install", "-t", path).stdout.decode(), answer)
        self.assertEqual(self.state.snapshot()["installed"], [("/data/local/tmp/demo.apk", content)])

    def test_uninstall_runs_cmd_package_and_forgets_the_package(self):
        apk = self.scratch.path("check.apk")
        with open(apk, "wb") as f:
            f.write(self.package())
        self.assertEqual(self.adb("-s", self.serial, "install", "-t", apk).returncode, 0)
        self.assertEqual(signers(self.state), {"org.example.check": frozenset({self.key.certificate_digest})})
        for answer in ("Success\n", "Failure [DELETE_FAILED_INTERNAL_ERROR]\n"):
            with self.subTest(answer=answer):
                run = self.adb("-s", self.serial, "uninstall", "org.example.check")
                self.assertEqual((run.stdout.decode(), run.returncode), (answer, 0), "no shell_v2: status 0")
                self.assertEqual(self.state.snapshot()["services"][-1],
                                 "shell:cmd package 'uninstall' 'org.example.check'")
                self.assertEqual(self.state.snapshot()["packages"], {})


    def test_pm_lists_packages_as_a_phone_does(self):
        apk = self.scratch.path("check.apk")
        with open(apk, "wb") as f:
            f.write(self.package())
        self.assertEqual(self.adb("-s", self.serial, "install", "-t", apk).returncode, 0)
        system = sorted(packages.SYSTEM_PACKAGES)
        installed = r"/data/app/~~[A-Za-z0-9_-]{22}==/org\.example\.check-[A-Za-z0-9_-]{22}==/base\.apk"
        cases = [
            # pm's arguments, its answer (a pattern)
            (["list", "packages"], "".join(f"package:{n}\n" for n in sorted(system + ["org.example.check"]))),
            (["list", "packages", "-3"], "package:org.example.check\n"),
            (["list", "packages", "-f", "-3"], f"package:{installed}=org.example.check\n"),
            (["list", "packages", "-3", "--show-versioncode"], "package:org.example.check versionCode:0\n"),
            (["list", "packages", "-s", "inputmethod"],
             "package:com.android.inputmethod.latin\npackage:com.android.inputmethod.pinyin\n"),
            (["list", "packages", "-f", "settings"], "package:/system/priv-app/Settings/Settings.apk=com.android.settings\n"),
            (["list", "packages", "example"], "package:org.example.check\n"),
            (["list", "packages", "-3", "android"], ""),
            (["list", "packages", "-z"], "Error: Unknown option: -z\n"),
            (["list", "features"], "Error: unknown list type 'features'\n"),
        ]
        for args, answer in cases:
            for command in (["pm"], ["cmd", "package"]):
                with self.subTest(args=args, command=command):
                    run = self.shell(*command, *args)
                    self.assertRegex(run.stdout.decode(), r"\A" + (answer if "~~" in answer else re.escape(answer)) + r"\Z")

    def test_the_app_a_phone_keeps_through_real_adb(self):
        m = manifest_xml
        v1, v2 = (signed(self.key.dir, [zipkit.laid_out_zip([("AndroidManifest.xml", compiled(
            m(version_code=code, target_sdk=30))[0], "deflated")])])[0] for code in (1, 2))
        too_new = signed(self.key.dir, [zipkit.laid_out_zip([("AndroidManifest.xml", compiled(
            m("org.example.new", min_sdk=33))[0], "deflated")])])[0]
        for name, data in (("v1.apk", v1), ("v2.apk", v2), ("new.apk", too_new)):
            with open(self.scratch.path(name), "wb") as f:
                f.write(data)
        steps = [
            # adb install's arguments, what it writes on its error stream (empty: Success), the
            # switches the device's package manager gets, versionCode afterwards
            (["v2.apk"], "", ["-t"], 2),
            (["v1.apk"], "Failure [INSTALL_FAILED_VERSION_DOWNGRADE: Downgrade detected: Update version code 1 "
                         "is older than current 2]", ["-t"], 2),
            (["-d", "v1.apk"], "", ["-t", "-d"], 1),
            (["new.apk"], "Failure [INSTALL_FAILED_OLDER_SDK: Failed parse during installPackageLI: "
                          "/data/app/vmdl4.tmp/base.apk (at Binary XML file line #1): Requires newer sdk version "
                          "#33 (current version is #30)]", ["-t"], 1),
        ]
        for args, refusal, switches, version in steps:
            with self.subTest(args=args):
                run = self.adb("-s", self.serial, "install", "-t", *args[:-1], self.scratch.path(args[-1]))
                self.assertEqual(run.stdout.decode(), "Performing Streamed Install\n" + ("" if refusal else "Success\n"))
                self.assertEqual(run.stderr.decode(),
                                 f"adb: failed to install {self.scratch.path(args[-1])}: {refusal}\n" if refusal else "")
                size = os.path.getsize(self.scratch.path(args[-1]))
                self.assertEqual(self.state.snapshot()["services"][-1], streamed_install(size, *switches))
                self.assertEqual(self.state.packages["org.example.check"].version_code, version)
                self.assertNotIn("org.example.new", self.state.packages)


class MakeDevice(unittest.TestCase):
    def test_prints_its_address_serves_and_stops_on_ctrl_c(self):
        skip_unless_ready()
        if subprocess.run(["make", "--version"], capture_output=True).returncode != 0:
            self.skipTest("make is not installed")
        proc = subprocess.Popen(["make", "--no-print-directory", "-s", "device"], cwd=ROOT,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, start_new_session=True)
        self.addCleanup(lambda: proc.poll() is not None or os.killpg(proc.pid, signal.SIGKILL))
        self.addCleanup(proc.stdout.close)
        self.addCleanup(proc.stderr.close)
        line = proc.stdout.readline().decode()
        match = re.fullmatch(r"device listening on 127\.0\.0\.1:(\d+)\n", line)
        self.assertIsNotNone(match, line)
        host = RawHost(int(match.group(1)))
        self.assertEqual(host.connect()[0], wire.A_CNXN)
        host.close()
        os.killpg(proc.pid, signal.SIGINT)  # what Ctrl+C sends to the foreground group
        proc.wait(timeout=10)
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline:
            try:
                socket.create_connection(("127.0.0.1", int(match.group(1))), timeout=1).close()
            except OSError:
                break
            time.sleep(0.1)
        else:
            self.fail("the device still listens after Ctrl+C")

    def test_ends_within_a_second_of_sigterm_every_time(self):
        """make passes SIGTERM on to the device and waits for it; 20 starts, 20 ends, the signal
        sent at another moment of the device's wait each time."""
        skip_unless_ready()
        if subprocess.run(["make", "--version"], capture_output=True).returncode != 0:
            self.skipTest("make is not installed")
        for start in range(20):
            with self.subTest(start=start):
                proc = subprocess.Popen(["make", "--no-print-directory", "-s", "device"], cwd=ROOT,
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, start_new_session=True)
                self.addCleanup(lambda p=proc: p.poll() is not None or os.killpg(p.pid, signal.SIGKILL))
                self.addCleanup(proc.stdout.close)
                match = re.fullmatch(r"device listening on 127\.0\.0\.1:(\d+)\n", proc.stdout.readline().decode())
                self.assertIsNotNone(match)
                time.sleep(start * 0.025)
                sent = time.monotonic()
                proc.send_signal(signal.SIGTERM)  # to make alone
                try:
                    proc.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    self.fail("make device still runs 5 seconds after SIGTERM")
                self.assertLess(time.monotonic() - sent, 1.0)
                with self.assertRaises(ConnectionRefusedError):
                    socket.create_connection(("127.0.0.1", int(match.group(1))), timeout=1).close()


if __name__ == "__main__":
    unittest.main()
