"""Debian's adb server, for the tests that run the programs against the real adb."""
import os
import shutil
import socket
import subprocess
import tempfile
import unittest

from target import WINDOWS


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def debian_adb():
    """The path of Debian's adb, before any other on PATH; None when it is not installed."""
    return shutil.which("adb", path="/usr/bin:/usr/local/bin:" + os.environ.get("PATH", ""))


class RealAdbServer:
    """Debian's adb server on a private port, started and killed by the test."""

    def __init__(self):
        if WINDOWS:
            raise unittest.SkipTest("Debian's adb is a Linux program; Windows programs under Wine cannot run it")
        self.adb = debian_adb()
        self.port = free_port()
        home = tempfile.mkdtemp(prefix="adbhome-")
        # TMPDIR too: the server writes its log there, which parallel servers must not share.
        self.env = {"ANDROID_ADB_SERVER_PORT": str(self.port), "HOME": home, "TMPDIR": home}

    def __enter__(self):
        # The free port can be taken by another test between free_port() and the server's bind;
        # then the server fails to start, and another port is tried.
        for attempt in range(5):
            started = subprocess.run([self.adb, "start-server"], env={**os.environ, **self.env},
                                     stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=60)
            if started.returncode == 0:
                return self
            self.port = free_port()
            self.env["ANDROID_ADB_SERVER_PORT"] = str(self.port)
        raise AssertionError("adb start-server failed on five ports: " + started.stderr.decode(errors="replace"))

    def __exit__(self, *exc):
        subprocess.run([self.adb, "kill-server"], env={**os.environ, **self.env},
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
        shutil.rmtree(self.env["HOME"], ignore_errors=True)

    def path(self):
        return os.path.dirname(self.adb)
