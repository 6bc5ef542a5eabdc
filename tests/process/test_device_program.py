"""The emulated device as the program `make device` runs: a port in use ends it with one line,
--count starts several devices, which a program without a serial then cannot choose from, and
what keeps it from judging a package it says in one line on its error stream."""
import errno
import os
import re
import socket
import subprocess
import sys
import unittest

import zipkit
from adb_server import free_port
from devicekit import DeviceProcessTest, LIFETIME, skip_unless_ready
from test_paneset import paneset_message

DEVICES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "device")


def start(*args, env=None):
    """The device program, `python3 -m emudevice` as `make device` runs it."""
    return subprocess.Popen([sys.executable, "-m", "emudevice", "--lifetime", str(LIFETIME), *args], cwd=DEVICES,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)


def free_neighbours(count):
    """A port whose next `count - 1` ports are free too (at the time of asking)."""
    for _ in range(50):
        base = free_port()
        sockets = []
        try:
            for offset in range(count):
                s = socket.socket()
                sockets.append(s)
                s.bind(("127.0.0.1", base + offset))
            return base
        except OSError:
            continue
        finally:
            for s in sockets:
                s.close()
    raise AssertionError("no free neighbouring ports")


class DeviceProgram(unittest.TestCase):
    def setUp(self):
        skip_unless_ready()

    def test_a_port_in_use_ends_it_with_one_line_and_status_2(self):
        cases = [
            # arguments after the port, which of the ports is taken
            ([], 0),
            (["--count", "3"], 2),
        ]
        for more, taken in cases:
            with self.subTest(more=more, taken=taken):
                base = free_neighbours(3)
                with socket.socket() as busy:
                    busy.bind(("127.0.0.1", base + taken))
                    busy.listen(1)
                    proc = start("--port", str(base), *more)
                    out, err = proc.communicate(timeout=30)
                self.assertEqual((out, proc.returncode), (b"", 2))
                self.assertEqual(err.decode(),
                                 f"emudevice: cannot listen on 127.0.0.1:{base + taken}: "
                                 f"{os.strerror(errno.EADDRINUSE)}\n")


class TwoDevices(DeviceProcessTest):

    def test_count_2_listens_on_consecutive_ports_and_a_program_needs_a_serial(self):
        proc = start("--count", "2")
        self.addCleanup(proc.wait, 10)
        self.addCleanup(proc.stderr.close)
        self.addCleanup(proc.stdout.close)
        self.addCleanup(proc.terminate)
        lines = [proc.stdout.readline().decode() for _ in range(2)]
        ports = [int(m.group(1)) for m in (re.fullmatch(r"device listening on 127\.0\.0\.1:(\d+)\n", line)
                                           for line in lines) if m]
        self.assertEqual(len(ports), 2, lines)
        self.assertEqual(ports[1], ports[0] + 1)
        for port in ports:
            run = self.run_real("airtether", "127.0.0.1:", str(port))
            self.assertIn(f"connected to 127.0.0.1:{port}\n", run.out)
        run = self.run_real("paneset", "540", "960")
        self.assertEqual(run.out, paneset_message(None, "540", "960"))
        self.assertEqual(run.err, "error: more than one device/emulator\n")
        chosen = f"127.0.0.1:{ports[1]}"
        self.assertEqual(self.run_real("paneset", chosen, "540", "960").err, "")
        for port, size in zip(ports, ("1080x2340", "540x960")):
            self.assertEqual(self.adb("-s", f"127.0.0.1:{port}", "shell", "wm", "size").stdout.decode()
                             .splitlines()[-1].split(": ")[1], size)



class DeviceLog(DeviceProcessTest):

    def test_without_the_tools_it_installs_nothing_and_says_so_on_its_error_stream(self):
        empty = self.scratch.path("no-tools")
        os.mkdir(empty)
        proc = start(env={**os.environ, "PATH": empty})
        self.addCleanup(proc.wait, 10)
        self.addCleanup(proc.stderr.close)
        self.addCleanup(proc.stdout.close)
        self.addCleanup(proc.terminate)
        port = re.fullmatch(r"device listening on 127\.0\.0\.1:(\d+)\n", proc.stdout.readline().decode()).group(1)
        self.assertIn("connected to", self.run_real("airtether", "127.0.0.1:", port).out)
        apk = self.scratch.path("odd.apk")
        with open(apk, "wb") as f:
            f.write(zipkit.laid_out_zip([("AndroidManifest.xml", b"<manifest/>", "deflated")]))
        run = self.adb("-s", f"127.0.0.1:{port}", "install", "-t", apk)
        self.assertEqual((run.stdout, run.stderr), (b"Performing Streamed Install\n", f"adb: failed to install {apk}: "
                         "Failure [INSTALL_FAILED_INTERNAL_ERROR: aapt is not installed]\n".encode()))
        self.assertEqual(proc.stderr.readline().decode(),
                         "device: /data/app/vmdl1.tmp/base.apk: cannot judge the package (aapt is not installed); "
                         "nothing installed\n")


if __name__ == "__main__":
    unittest.main()
