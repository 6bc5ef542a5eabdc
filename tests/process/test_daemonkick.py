import os
import subprocess
import unittest

from adb_server import RealAdbServer
from bench_runs import bench_run, say, tool
from process_test import ProcessTest
from processes import marker

DAEMONKICK_START = "\n重启ADB服务中......\n\n"
DAEMONKICK_DONE = "\nADB服务重启完成！\n"


# What the tests of every program (test_every_program.py) take of this one: a run of each form.
FORMS = [[]]
# What the bench (bench/bench.py) times of it.
BENCH = bench_run([], say(DAEMONKICK_START), tool("adb", "kill-server"), tool("adb", "start-server"),
                  say(DAEMONKICK_DONE))


def listener_pid(port):
    """The pid of the process listening on the TCP port, from /proc; None when nobody does."""
    inodes = set()
    for table in ("/proc/net/tcp", "/proc/net/tcp6"):
        try:
            with open(table) as f:
                rows = f.read().splitlines()[1:]
        except FileNotFoundError:
            continue
        for row in rows:
            fields = row.split()
            if fields[3] == "0A" and int(fields[1].rsplit(":", 1)[1], 16) == port:
                inodes.add(f"socket:[{fields[9]}]")
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            fds = os.listdir(f"/proc/{pid}/fd")
            if any(os.readlink(f"/proc/{pid}/fd/{fd}") in inodes for fd in fds):
                return int(pid)
        except OSError:
            continue
    return None


def running(pid):
    """False once the process has ended, also while it waits to be reaped."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except FileNotFoundError:
        return False


class Daemonkick(ProcessTest):
    def test_one_line_kills_then_starts_whatever_the_arguments(self):
        expected = (DAEMONKICK_START + marker("adb", "kill-server") + marker("adb", "start-server")
                    + DAEMONKICK_DONE)
        for args in ([], ["DEV01"], ["a&b", "--help"], ["x\ny"]):
            with self.subTest(args=args):
                self.assertRun(self.run_program("daemonkick", *args), expected)

@unittest.skipUnless(os.path.isdir("/proc/net"), "finds the server's pid through /proc")
class DaemonkickWithRealAdb(ProcessTest):
    def test_running_server_is_replaced_by_a_new_one_that_answers(self):
        with RealAdbServer() as server:
            before = listener_pid(server.port)
            self.assertIsNotNone(before, "no server before the restart")
            run = self.run_program("daemonkick", env=server.env, path=server.path(), merge=True)
            after = listener_pid(server.port)
            devices = subprocess.run([server.adb, "devices"], env={**os.environ, **server.env},
                                     capture_output=True, text=True, timeout=60)
        self.assertRun(run, DAEMONKICK_START + f"* daemon not running; starting now at tcp:{server.port}\n"
                       + "* daemon started successfully\n" + DAEMONKICK_DONE)
        self.assertIsNotNone(after, "no server after the restart")
        self.assertNotEqual(after, before)
        self.assertFalse(running(before), "the old server still runs")
        self.assertEqual(devices.returncode, 0, devices.stderr)
        self.assertTrue(devices.stdout.startswith("List of devices attached\n"), devices.stdout)
        self.assertNotIn("daemon", devices.stderr, "adb devices had to start a server of its own")
        self.assertIsNone(listener_pid(server.port), "the server was not stopped at the end")


if __name__ == "__main__":
    unittest.main()
