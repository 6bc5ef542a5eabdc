"""Runs the built programs in a scratch folder with stand-in tools first on PATH.

Expected transcripts are written once, as Unicode text with "\n" line ends; the harness turns
them into the bytes of the target platform (SUITE_TARGET: posix, the default, or windows),
so every process test can run against both builds. The windows target runs the .exe files
under Wine (wine_session.py prepares the prefix and keeps one wineserver for the whole run).
"""
import contextlib
import errno
import fcntl
import os
import re
import select
import shutil
import signal
import socket
import struct
import subprocess
import tempfile
import termios
import time
import unittest
from dataclasses import dataclass

from expected import POSIX_PAUSE, WINDOWS_PAUSE

HERE = os.path.dirname(os.path.abspath(__file__))
BIN = os.environ.get("SUITE_BIN", os.path.join(HERE, "../../build/bin"))
STANDIN = os.environ.get("SUITE_STANDIN", os.path.join(HERE, "../../build/tests/standin"))
TESTS = os.environ.get("SUITE_TESTS", os.path.dirname(STANDIN))

TARGET = os.environ.get("SUITE_TARGET", "posix")
WINDOWS = TARGET == "windows"
SEP = "\\" if WINDOWS else "/"
EXE = ".exe" if WINDOWS else ""

# The interpreter's own texts. Wine's cmd has its own wording, and its pause ends no line.
PAUSE = WINDOWS_PAUSE if WINDOWS else POSIX_PAUSE + "\n"


def marker(tool, *args):
    """The line a stand-in writes for one run: its name and its exact argument vector."""
    shown = "".join(" [" + a.replace("\\", "\\\\").replace("]", "\\]") + "]" for a in args)
    return f"<{tool}>{shown}\n"


def not_found(command):
    """The interpreter's message for a command whose program is missing. The stand-in
    interpreter names the program (the first word); Wine's cmd quotes the whole command as
    it read it (carets removed, blanks before a following '&' kept)."""
    if WINDOWS:
        return f'无法将 "{command}" 识别为内部或外部命令，或者批处理脚本。\n'
    tool = command.split()[0]
    return f"'{tool}' 不是内部或外部命令，也不是可运行的程序\n或批处理文件。\n"


def encode(text):
    """The bytes a program of the target platform writes for this text."""
    if WINDOWS:
        return text.replace("\n", "\r\n").encode("gbk")
    return text.encode("utf-8")


def decode(data):
    if WINDOWS:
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
            os.symlink(os.path.abspath(STANDIN), os.path.join(self.tools, tool + EXE))
        self.work = os.path.join(self.dir, "work")
        os.mkdir(self.work)

    def path(self, *parts):
        return os.path.join(self.work, *parts)

    def close(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def environment(self, path=None):
        """The environment a run gets before its own additions (env)."""
        path = path if path is not None else self.tools
        return wine_environment(path) if WINDOWS else {"PATH": path, "LANG": "C.UTF-8"}

    def run(self, program, *args, stdin=b"\n", env=None, merge=False, path=None, timeout=60,
            folder=BIN, argv0=None):
        """Runs a built program (from bin/, or folder) in the work folder; path is the tools' PATH.
        argv0, on POSIX, is the name the program is started under instead of its path."""
        program = os.path.join(os.path.abspath(folder), program + EXE)
        environment = self.environment(path)
        environment.update(env or {})
        if WINDOWS:
            return self._run_under_wine(program, args, stdin, environment, merge, timeout)
        proc = subprocess.run(
            [argv0 or program, *args], executable=program,
            cwd=self.work, input=stdin, env=environment, timeout=timeout,
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT if merge else subprocess.PIPE)
        return Run(proc.stdout, proc.stderr or b"", proc.returncode)

    def _run_under_wine(self, program, args, stdin, environment, merge, timeout):
        # Wine's services may inherit the standard streams of the call that started them, so
        # output goes to files, never pipes, and input comes from a file (a closed pipe could
        # keep pause waiting).
        streams = tempfile.mkdtemp(prefix="streams-", dir=self.dir)
        names = {k: os.path.join(streams, k) for k in ("in", "out", "err")}
        with open(names["in"], "wb") as f:
            f.write(stdin)
        with open(names["in"], "rb") as i, open(names["out"], "wb") as o, open(names["err"], "wb") as e:
            proc = subprocess.run([*WINE_COMMAND, program, *args], cwd=self.work, env=environment, timeout=timeout,
                                  stdin=i, stdout=o, stderr=subprocess.STDOUT if merge else e)
        with open(names["out"], "rb") as o, open(names["err"], "rb") as e:
            out, err = o.read(), e.read()
        shutil.rmtree(streams, ignore_errors=True)
        return Run(without_loader_noise(out), without_loader_noise(err), proc.returncode)


# Under load, the Unix side of a Wine process now and then trips a glibc assertion as it exits,
# after the Windows program's own output; the line is the loader's, never a program's.
LOADER_NOISE = re.compile(rb"Inconsistency detected by ld\.so: dl-fini\.c: [^\n]*\n")


def without_loader_noise(data):
    return LOADER_NOISE.sub(b"", data)


WINE = os.environ.get("SUITE_WINE") or shutil.which("wine") or "wine"
# Debian's Wine comes without its preloader, so a randomized address space now and then holds
# the range Wine must map ("failed to map the shared user data") and a process does not start.
# With randomization off (setarch -R, inherited by every process Wine starts) it never does.
WINE_COMMAND = (["setarch", "-R"] if shutil.which("setarch") else []) + [WINE]
WINEPREFIX = os.environ.get("SUITE_WINEPREFIX", os.path.join(HERE, "../../build-windows/wineprefix"))


def windows_path(path):
    """A Unix path as Wine sees it: drive Z: is the Unix root."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def wine_environment(path=""):
    """The environment of a program under Wine. Wine builds the Windows PATH itself and puts
    WINEPATH first; its ANSI code page follows the locale (zh_CN.UTF-8 gives 936)."""
    environment = {
        "PATH": "/usr/local/bin:/usr/bin:/bin",
        "HOME": os.environ.get("HOME", "/tmp"),
        "WINEPREFIX": os.path.abspath(WINEPREFIX),
        "WINEDEBUG": "-all",
        "LANG": "zh_CN.UTF-8",
        "LC_ALL": "zh_CN.UTF-8",
        "WINEPATH": ";".join(windows_path(p) for p in path.split(":") if p),
    }
    if os.environ.get("USER"):
        environment["USER"] = os.environ["USER"]
    return environment


def put(root, files):
    """Makes files (bytes) and folders (None) under root; names use '/'."""
    for name, content in files.items():
        path = os.path.join(root, *name.split("/"))
        if content is None:
            os.makedirs(path, exist_ok=True)
            continue
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(content)


class ProcessTest(unittest.TestCase):
    """Each test starts in a scratch folder of its own (self.scratch) with the stand-ins of
    `tools`; fresh_scratch() gives a block another one."""

    maxDiff = None
    tools = ("adb", "zipalign", "java")

    def setUp(self):
        self.enterContext(self.fresh_scratch())

    def furnish(self, scratch):
        """What a kind of test puts into each of its scratch folders besides the stand-ins."""

    @contextlib.contextmanager
    def fresh_scratch(self, files=None, tools=None):
        """A new scratch folder (the class's stand-ins, or only `tools`; `files` as put() makes
        them) in which the programs run until the block ends; then it is removed."""
        outer = getattr(self, "scratch", None)
        with Scratch(tools=self.tools if tools is None else tools) as scratch:
            try:
                self.furnish(scratch)
                put(scratch.work, files or {})
                self.scratch = scratch
                yield scratch
            finally:
                self.scratch = outer

    def run_program(self, program, *args, **kw):
        return self.scratch.run(program, *args, **kw)

    def terminal(self, program, *args, env=None, path=None, before=None):
        """A built program on a pseudo-terminal of its own (under Wine for the windows target),
        in the work folder; env and path as for run(). `before` is text the terminal already
        shows when the program starts."""
        argv = [os.path.join(os.path.abspath(BIN), program + EXE), *args]
        if WINDOWS:
            argv = [shutil.which(WINE_COMMAND[0]), *WINE_COMMAND[1:], *argv]
        if before is not None:
            argv = ["/bin/sh", "-c", 'printf "%s\\n" "$0"; exec "$@"', before, *argv]
        return Terminal(self, argv, env={**self.scratch.environment(path), **(env or {})}, cwd=self.scratch.work)

    def assertRefused(self, run, out):
        """A value with a line break: said so on the error stream, no tool run, status 2."""
        self.assertEqual(run.out, out)
        self.assertIn("换行符", run.err)
        self.assertNotIn("<adb>", run.out + run.err)
        self.assertEqual(run.status, 2)

    def assertRun(self, run, out, err="", status=0):
        """Whole transcripts, byte for byte, in the target platform's bytes."""
        shown = f"\n{run.out}\n-- error stream:\n{run.err}\n-- status {run.status}"
        self.assertEqual(run.out_bytes, encode(out), shown)
        self.assertEqual(run.err_bytes, encode(err), shown)
        self.assertEqual(run.status, status, shown)

    def assertWithRealAdb(self, program, args, head, tail, middle):
        """The program against Debian's adb server with no device, both streams merged: status
        0, the program's own text at both ends, and what adb said between them matching
        `middle`."""
        server = self.enterContext(RealAdbServer())
        run = self.run_program(program, *args, env=server.env, path=server.path(), merge=True)
        self.assertEqual(run.status, 0, run.out)
        self.assertTrue(run.out.startswith(head), run.out)
        self.assertTrue(run.out.endswith(tail), run.out)
        self.assertRegex(run.out[len(head):len(run.out) - len(tail)], middle)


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
        subprocess.run([self.adb, "start-server"], env={**os.environ, **self.env},
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60, check=True)
        return self

    def __exit__(self, *exc):
        subprocess.run([self.adb, "kill-server"], env={**os.environ, **self.env},
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
        shutil.rmtree(self.env["HOME"], ignore_errors=True)

    def path(self):
        return os.path.dirname(self.adb)


class Terminal:
    """A program on a pseudo-terminal of its own, as in a console window: it is the session
    leader with the terminal as its controlling terminal, so Ctrl+C becomes SIGINT for it and
    for the tools it runs. Texts are UTF-8; `seen` holds every byte the terminal showed."""

    ROWS, COLUMNS = 24, 80

    def __init__(self, test, argv, env, cwd=None):
        self.master, self.slave = os.openpty()
        attrs = termios.tcgetattr(self.slave)
        attrs[3] |= termios.ECHO | termios.ICANON | termios.ISIG | termios.ECHOCTL
        attrs[1] |= termios.OPOST | termios.ONLCR
        termios.tcsetattr(self.slave, termios.TCSANOW, attrs)
        fcntl.ioctl(self.slave, termios.TIOCSWINSZ, struct.pack("HHHH", self.ROWS, self.COLUMNS, 0, 0))
        # The terminal mode the program starts with.
        self.mode = termios.tcgetattr(self.slave)
        self.pid = os.fork()
        if self.pid == 0:
            try:
                os.close(self.master)
                os.login_tty(self.slave)
                # A console starts programs with Ctrl+C at its default effect.
                signal.signal(signal.SIGINT, signal.SIG_DFL)
                signal.signal(signal.SIGQUIT, signal.SIG_DFL)
                if cwd:
                    os.chdir(cwd)
                os.execve(argv[0], argv, env)
            finally:
                os._exit(127)
        self.seen = b""
        self.status = None
        test.addCleanup(self.close)

    def read_until(self, text, timeout=10):
        """Reads until `text` has come; fails the test when the time is up or the terminal closed."""
        wanted = text.encode("utf-8")
        deadline = time.monotonic() + timeout
        while wanted not in self.seen:
            left = deadline - time.monotonic()
            if left <= 0 or not self._read(left):
                raise AssertionError(f"no {text!r} on the terminal; it shows {self.seen!r}")

    def _read(self, timeout):
        ready, _, _ = select.select([self.master], [], [], timeout)
        if not ready:
            return False
        try:
            self.seen += os.read(self.master, 4096)
        except OSError as e:
            if e.errno != errno.EIO:
                raise
            return False
        return True

    def type(self, text):
        os.write(self.master, text.encode("utf-8"))

    def type_keys(self, text):
        """Types once the program reads single keys itself, as no one types faster than that."""
        self.waits_for_one_key()
        self.type(text)

    def waits_for_one_key(self, timeout=10):
        """True once the terminal is in the mode that hands over single unechoed keys."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            lflag = termios.tcgetattr(self.slave)[3]
            if not lflag & (termios.ICANON | termios.ECHO):
                return True
            time.sleep(0.01)
        return False

    def running(self):
        if self.status is not None:
            return False
        pid, status = os.waitpid(self.pid, os.WNOHANG)
        if pid:
            self.status = os.waitstatus_to_exitcode(status)
        return not pid

    def finish(self, timeout=10):
        """The program's exit status, once it has ended and the terminal has shown the rest."""
        deadline = time.monotonic() + timeout
        while self.running():
            if time.monotonic() > deadline:
                raise AssertionError(f"still running; the terminal shows {self.seen!r}")
            time.sleep(0.01)
        while self._read(0.1):
            pass
        return self.status

    def transcript(self):
        return self.seen.decode("utf-8", "surrogateescape").replace("\r\n", "\n")

    def close(self):
        """Ends whatever of the session is left: the program and anything it started."""
        try:
            os.killpg(self.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        if self.status is None:
            try:
                os.waitpid(self.pid, 0)
            except ChildProcessError:
                pass
        os.close(self.master)
        os.close(self.slave)
