"""Pseudo-terminals: a program on one of its own, read and typed at as a person would."""
import errno
import fcntl
import os
import select
import signal
import struct
import termios
import time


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
