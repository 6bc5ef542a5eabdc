"""One run of a built program and what it wrote, in the target platform's bytes.

Expected transcripts are written once, as Unicode text with "\\n" line ends; encode() turns
them into the bytes of the target platform, so every process test can run against both builds.
"""
import os
import shutil
import subprocess
import tempfile
from dataclasses import dataclass

from target import WINDOWS
from wine import WINE_COMMAND, run_under_wine, without_loader_noise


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


def run(program, args, cwd, environment, stdin, merge, timeout, argv0, streams_in):
    """Runs a program of the target platform to its end, in cwd with exactly that environment;
    merge puts the error stream into the output. argv0, on POSIX, is the name the program is
    started under instead of its path; streams_in is where a Wine run keeps its stream files."""
    if WINDOWS:
        return Run(*run_under_wine(program, args, cwd, environment, stdin, merge, timeout, streams_in))
    proc = subprocess.run(
        [argv0 or program, *args], executable=program,
        cwd=cwd, input=stdin, env=environment, timeout=timeout,
        stdout=subprocess.PIPE, stderr=subprocess.STDOUT if merge else subprocess.PIPE)
    return Run(proc.stdout, proc.stderr or b"", proc.returncode)


class Started:
    """A program of the target platform running in the background, its standard streams in
    files of a folder made in streams_in (as under Wine), so that a test can wait for what it
    has written so far; finish() waits for its end and gives its Run."""

    def __init__(self, program, args, cwd, environment, stdin, merge, streams_in):
        self.merge = merge
        self.streams = tempfile.mkdtemp(prefix="streams-", dir=streams_in)
        self.names = {k: os.path.join(self.streams, k) for k in ("in", "out", "err")}
        with open(self.names["in"], "wb") as f:
            f.write(stdin)
        argv = [*WINE_COMMAND, program, *args] if WINDOWS else [program, *args]
        with open(self.names["in"], "rb") as i, open(self.names["out"], "wb") as o, open(self.names["err"], "wb") as e:
            self.proc = subprocess.Popen(argv, cwd=cwd, env=environment, stdin=i, stdout=o,
                                         stderr=subprocess.STDOUT if merge else e)

    def written(self):
        """What it has written so far, both streams, as text."""
        found = b""
        for stream in ("out", "err"):
            with open(self.names[stream], "rb") as f:
                found += f.read()
        return decode(found)

    def ended(self):
        return self.proc.poll() is not None

    def finish(self, timeout):
        try:
            self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            raise
        with open(self.names["out"], "rb") as o, open(self.names["err"], "rb") as e:
            out, err = o.read(), e.read()
        shutil.rmtree(self.streams, ignore_errors=True)
        if WINDOWS:
            out, err = without_loader_noise(out), without_loader_noise(err)
        return Run(out, err, self.proc.returncode)
