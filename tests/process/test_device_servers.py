"""adb's own server as the engine for many devices: the programs pass their environment on to
adb, so ADB_SERVER_SOCKET sends them to another adb server; and the README's shell loop runs
one program on every device `adb devices` lists."""
import os
import re
import shutil
import subprocess

from devicekit import STREAMING, DeviceProcessTest, InstallOnTheDevice
from expected import CLOSE, OPEN
from test_cargodrop import cargodrop_message
from adb_server import RealAdbServer
from processes import decode
from target import BIN, PAUSE
from test_device_program import start
from test_device_info import COMMANDS

README = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "README.md")

# The loop as the README shows it.
LOOP = """adb devices | while read -r serial state; do
    [ "$state" = device ] && cargodrop "$serial" app.apk </dev/null
done
"""


class ManyDevices(InstallOnTheDevice):
    def setUp(self):
        # The device goes to a second server only; the test's own server knows none.
        DeviceProcessTest.setUp(self)
        self.other = self.enterContext(RealAdbServer())
        said = subprocess.run([self.other.adb, "connect", f"127.0.0.1:{self.port}"],
                              env={**os.environ, **self.other.env}, capture_output=True, timeout=30)
        self.assertEqual(said.stdout.decode(), f"connected to {self.serial}\n")
        self.socket = {"ADB_SERVER_SOCKET": f"tcp:127.0.0.1:{self.other.port}"}

    def run_through(self, environment, program, *args):
        """The program with the real tools on PATH, the test's server and `environment`."""
        return self.run_program(program, *args, env={**self.server.env, **environment}, path=self.server.path())

    def test_adb_server_socket_sends_every_program_to_the_other_server(self):
        self.assertEqual(self.adb("devices").stdout, b"List of devices attached\n\n")
        # without the variable adb asks the test's own server, which has no device
        run = self.run_through({}, "devprobe")
        self.assertIn("no devices/emulators found", run.out + run.err)
        self.assertEqual(self.state.snapshot()["commands"], [])

        for args in ([], [self.serial]):
            with self.subTest(program="devprobe", args=args):
                mark = len(self.state.snapshot()["commands"])
                run = self.run_through(self.socket, "devprobe", *args)
                self.assertEqual((run.err, run.status), ("", 0))
                self.assertEqual(self.state.snapshot()["commands"][mark:], COMMANDS)

        shutil.copy(self.signed, self.scratch.path("app.apk"))
        self.material.put_into(self.scratch.work)
        cases = [
            # program, arguments
            ("cargodrop", ["app.apk"]),
            ("cargodrop", [self.serial, "app.apk"]),
            ("quillpush", ["sample.apk"]),
            ("quillpush", [self.serial, "sample.apk"]),
        ]
        for program, args in cases:
            with self.subTest(program=program, args=args):
                self.forget_installs()
                run = self.run_through(self.socket, program, *args)
                self.assertEqual(run.status, 0, run.out + run.err)
                self.assertIn("\nSuccess\n", run.out)
                self.assertReceived(self.signed_bytes)

    def test_the_readme_loop_runs_the_program_once_on_each_device(self):
        with open(README, encoding="utf-8") as f:
            self.assertTrue(LOOP in f.read(), "the README shows this loop")
        devices = start("--count", "3")
        self.addCleanup(devices.wait, 10)
        self.addCleanup(devices.stderr.close)
        self.addCleanup(devices.stdout.close)
        self.addCleanup(devices.terminate)
        lines = [devices.stdout.readline().decode() for _ in range(3)]
        serials = [m.group(1) for m in (re.fullmatch(r"device listening on (127\.0\.0\.1:\d+)\n", line)
                                        for line in lines) if m]
        self.assertEqual(len(serials), 3, lines)
        for serial in serials:
            self.assertEqual(self.adb("connect", serial).stdout.decode(), f"connected to {serial}\n")
        listed = [line.split("\t")[0] for line in self.adb("devices").stdout.decode().splitlines()[1:] if line]
        self.assertEqual(sorted(listed), sorted(serials))

        shutil.copy(self.signed, self.scratch.path("app.apk"))
        environment = {**self.scratch.environment(f"{os.path.abspath(BIN)}:{self.server.path()}:/usr/bin:/bin"),
                       **self.server.env}
        run = subprocess.run(["sh", "-c", LOOP], cwd=self.scratch.work, env=environment, stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
        self.assertEqual(run.stderr, b"")
        each = [re.escape(OPEN + cargodrop_message("app.apk", serial)) + re.escape(STREAMING + "Success\n" + CLOSE + PAUSE)
                for serial in listed]
        self.assertRegex(decode(run.stdout), r"\A" + "".join(each) + r"\Z")
