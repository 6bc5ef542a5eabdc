"""Runs the built programs in a scratch folder with stand-in tools first on PATH.

Expected transcripts are written once, as Unicode text with "\n" line ends; the harness turns
them into the bytes of the target platform (SUITE_TARGET: posix, the default, or windows),
so every process test can run against both builds.
"""
import os
import shutil
import socket
import subprocess
import tempfile
import unittest
from dataclasses import dataclass

BIN = os.environ.get("SUITE_BIN", os.path.join(os.path.dirname(__file__), "../../build/bin"))
STANDIN = os.environ.get("SUITE_STANDIN", os.path.join(os.path.dirname(__file__), "../../build/tests/standin"))

TARGET = os.environ.get("SUITE_TARGET", "posix")
SEP = "\\" if TARGET == "windows" else "/"

OPEN = "\n" + "=" * 32 + "开始" + "=" * 32 + "\n\n"
CLOSE = "\n\n" + "=" * 32 + "结束" + "=" * 32 + "\n"
PAUSE = "请按任意键继续. . . \n"


def marker(tool, *args):
    """The line a stand-in writes for one run: its name and its exact argument vector."""
    shown = "".join(" [" + a.replace("\\", "\\\\").replace("]", "\\]") + "]" for a in args)
    return f"<{tool}>{shown}\n"


def not_found(tool):
    return f"'{tool}' 不是内部或外部命令，也不是可运行的程序\n或批处理文件。\n"


def encode(text):
    """The bytes a program of the target platform writes for this text."""
    if TARGET == "windows":
        return text.replace("\n", "\r\n").encode("gbk")
    return text.encode("utf-8")


def decode(data):
    if TARGET == "windows":
        return data.decode("gbk", "replace").replace("\r\n", "\n")
    return data.decode("utf-8", "surrogateescape")


@dataclass
class Run:
    out_bytes: bytes
    err_bytes: bytes
    status: int

    @property
    def out(self):
        return decode(self.out_bytes)

    @property
    def err(self):
        return decode(self.err_bytes)


class Scratch:
    """A scratch folder holding a tools folder with stand-ins named as the real tools."""

    def __init__(self, tools=("adb", "zipalign", "java")):
        self.dir = tempfile.mkdtemp(prefix="suite-")
        self.tools = os.path.join(self.dir, ".tools")
        os.mkdir(self.tools)
        for tool in tools:
            os.symlink(os.path.abspath(STANDIN), os.path.join(self.tools, tool))
        self.work = os.path.join(self.dir, "work")
        os.mkdir(self.work)

    def path(self, *parts):
        return os.path.join(self.work, *parts)

    def close(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def run(self, program, *args, stdin=b"\n", env=None, merge=False, path=None, timeout=60):
        environment = {"PATH": path if path is not None else self.tools, "LANG": "C.UTF-8"}
        environment.update(env or {})
        proc = subprocess.run(
            [os.path.join(os.path.abspath(BIN), program), *args],
            cwd=self.work, input=stdin, env=environment, timeout=timeout,
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT if merge else subprocess.PIPE)
        return Run(proc.stdout, proc.stderr or b"", proc.returncode)


class ProcessTest(unittest.TestCase):
    maxDiff = None

    def setUp(self):
        self.scratch = Scratch()
        self.addCleanup(self.scratch.close)

    def run_program(self, program, *args, **kw):
        return self.scratch.run(program, *args, **kw)

    def assertRun(self, run, out, err="", status=0):
        """Whole transcripts, byte for byte, in the target platform's bytes."""
        self.assertEqual(run.out_bytes, encode(out), "\n" + run.out)
        self.assertEqual(run.err_bytes, encode(err), "\n" + run.err)
        self.assertEqual(run.status, status)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class RealAdbServer:
    """Debian's adb server on a private port, started and killed by the test."""

    def __init__(self):
        self.adb = shutil.which("adb", path="/usr/bin:/usr/local/bin:" + os.environ.get("PATH", ""))
        self.port = free_port()
        home = tempfile.mkdtemp(prefix="adbhome-")
        # TMPDIR too: the server writes its log there, which parallel servers must not share.
        self.env = {"ANDROID_ADB_SERVER_PORT": str(self.port), "HOME": home, "TMPDIR": home}

    def __enter__(self):
        subprocess.run([self.adb, "start-server"], env={**os.environ, **self.env},
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60, check=True)
        return self

    def __exit__(self, *exc):
        subprocess.run([self.adb, "kill-server"], env={**os.environ, **self.env},
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
        shutil.rmtree(self.env["HOME"], ignore_errors=True)

    def path(self):
        return os.path.dirname(self.adb)
