"""Signals that reach quillmark while an earlier output is set aside, a standard output that is
closed early, and a caller that ignores SIGCHLD: nothing set aside stays aside, and a verdict
is never false. And the folder's lock stays with the program, not with its tools."""
import os
import re
import resource
import select
import signal
import subprocess
import tempfile
import time
import unittest

from expected import OPEN, POSIX_PAUSE, VERDICTS, signing_start
from gate import PATIENCE, Gate, wait_for
from harness import BIN, WINDOWS, put
from processes import encode
from signing_support import PLACEHOLDERS, WAIT, SigningTest, read_from, signing, spawn, transcript, tree, waits_for_lock

# Those of the signals that end a program by default and that it can catch, besides SIGINT,
# SIGHUP and SIGTERM, which every point is tried with; SIGXFSZ has a test of its own.
OTHER_ENDING_SIGNALS = [getattr(signal, name) for name in (
    "SIGQUIT", "SIGUSR1", "SIGUSR2", "SIGALRM", "SIGVTALRM", "SIGPROF", "SIGXCPU", "SIGPWR", "SIGIO", "SIGRTMIN",
    "SIGRTMAX") if hasattr(signal, name)]
IGNORED_AT_START = signal.SIGHUP
PACKAGE = b"package of this build"
EARLIER = {"out.apk": b"signed by an earlier run", "out.apk.idsig": b"its v4 signature"}
SIGNED = {"out.apk": PACKAGE, "out.apk.idsig": b"v4"}
# An environment whose tools are held at a gate until the signal has been sent (during()).
HELD = {"STANDIN_GATE": "held"}


def children(pid):
    """A process's children, reaped or not: their command names by process id."""
    found = {}
    for entry in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{entry}/stat") as f:
                name, rest = f.read().split("(", 1)[1].rsplit(")", 1)
        except OSError:
            continue
        if int(rest.split()[1]) == pid:
            found[int(entry)] = name
    return found


def pending(pid, number):
    """Whether a signal waits to be taken by a process that is still there."""
    try:
        with open(f"/proc/{pid}/status") as f:
            masks = [line.split()[1] for line in f if line.startswith(("SigPnd:", "ShdPnd:"))]
    except OSError:
        return False
    return any(int(mask, 16) >> (number - 1) & 1 for mask in masks)


@unittest.skipIf(WINDOWS, "signals are POSIX's")
class Signals(SigningTest):
    def start(self, env=None, stdout=subprocess.PIPE, program=("quillmark", "demo.apk", "out.apk"), **popen):
        """quillmark in a session of its own, with an earlier output; its key for the closing
        pause comes with finish()."""
        put(self.scratch.work, {"demo.apk": PACKAGE, **EARLIER})
        self.gate = None
        if (env or {}).get("STANDIN_GATE") == HELD["STANDIN_GATE"]:
            self.gate = Gate(self.scratch.dir)
            env = {**env, **self.gate.env()}
        self.proc = subprocess.Popen([os.path.join(os.path.abspath(BIN), program[0]), *program[1:]],
                                     cwd=self.scratch.work, env={**self.scratch.environment(), **(env or {})},
                                     stdin=subprocess.PIPE, stdout=stdout, stderr=subprocess.PIPE,
                                     start_new_session=True, **popen)
        self.addCleanup(self.end)
        self.seen = b""

    def finish(self):
        """The key for the pause, then the whole output (with the pipe's filling left out) and
        the error stream."""
        try:
            self.proc.stdin.write(b"\n")
            self.proc.stdin.close()
        except BrokenPipeError:
            pass
        self.proc.stdin = None
        out, err = self.proc.communicate(timeout=60)
        return re.sub(r"\.{4096,}", "", (self.seen + (out or b"")).decode()), err.decode()

    def end(self):
        if self.proc.poll() is None:
            os.killpg(self.proc.pid, signal.SIGKILL)
        self.proc.communicate()

    def read_until(self, text):
        """Reads the output until text has come, and no further."""
        deadline = time.monotonic() + PATIENCE
        while text.encode() not in self.seen:
            self.assertLess(time.monotonic(), deadline, f"no {text!r}: {self.seen!r}")
            if select.select([self.proc.stdout], [], [], 0.1)[0]:
                self.seen += os.read(self.proc.stdout.fileno(), 1)

    def during(self, tool):
        """While the tool runs, to the process group, as a terminal signals its foreground job:
        the tools are held at their gate (HELD), the ones before it let through, and it once the
        signal is sent (a tool that lives on then ends as it would)."""
        def come():
            if self.gate.waiting() not in (None, tool):
                self.gate.release(self.gate.waiting())
            return self.gate.has_come(tool) or self.proc.poll() is not None

        def send(number):
            wait_for(come, f"{tool} never ran")
            self.assertIn(tool, children(self.proc.pid).values())
            os.killpg(self.proc.pid, number)
            self.gate.release()
        return send

    def once_blocked_after(self, tool):
        """Once the tool has ended and the program waits to write to the pipe the tool filled:
        the program is between that tool and what follows."""
        def blocked():
            with open(f"/proc/{self.proc.pid}/wchan") as f:
                return "pipe_write" in f.read() and not children(self.proc.pid)

        def send(number):
            self.read_until(f"<{tool}>")
            wait_for(blocked, f"the program did not stop after {tool}")
            os.kill(self.proc.pid, number)
            # Only then may the pipe make room, or the write would go through whatever the
            # signal did to it.
            wait_for(lambda: not pending(self.proc.pid, number), "the signal was not taken")
        return send

    def at_the_pause(self, number):
        self.read_until(POSIX_PAUSE)
        os.kill(self.proc.pid, number)

    def check_signal_at_points(self, numbers, points, preexec_fn=None):
        for name, env, send, in_tool, on_interrupt, on_ending in points:
            for number in numbers:
                with self.subTest(name, signal=signal.Signals(number).name), self.fresh_scratch():
                    self.start(env, preexec_fn=preexec_fn)
                    send(number)
                    out, err = self.finish()
                    shown = out + "\n-- error stream:\n" + err
                    # SIGINT, and SIGQUIT while a tool runs (the interpreter ignores it then, as
                    # system() does), are the tool's; a signal ignored at start stays ignored.
                    goes_on = on_interrupt is not None and (
                        number == signal.SIGINT or (number == signal.SIGQUIT and in_tool)
                        or (preexec_fn is not None and number == IGNORED_AT_START))
                    signed = on_interrupt if goes_on else on_ending
                    if not goes_on:
                        # As the signal asks, once what was set aside is back; no verdict after it.
                        self.assertEqual(self.proc.returncode, -number, shown)
                        self.assertEqual(VERDICTS[True] in out, signed, shown)
                        self.assertNotIn(VERDICTS[False], out)
                    else:
                        # Let go: the run goes on to its end; a tool it ended is a failed signing.
                        self.assertEqual(self.proc.returncode, 0, shown)
                        self.assertEqual(out, transcript(signing("demo.apk", "out.apk", "demo.apk", signed)), shown)
                    files = tree(self.scratch.work)
                    self.assertEqual({k: files.get(k) for k in EARLIER}, SIGNED if signed else EARLIER, shown)
                    self.assertEqual(sorted(k for k in files if ".previous" in k), [], shown)

    def points(self):
        return [
            # name, environment, sends the signal, whether a tool runs then, signed after
            # SIGINT (None: it ends the program there), signed after a signal that ends it
            ("during zipalign", HELD, self.during("zipalign"), True, False, False),
            ("between the lines", {"STANDIN_FILLS_STDOUT": "zipalign"}, self.once_blocked_after("zipalign"),
             False, True, False),
            ("during java", HELD, self.during("java"), True, False, False),
            ("after java", {"STANDIN_FILLS_STDOUT": "java"}, self.once_blocked_after("java"), False, True, True),
            ("at the pause", {}, self.at_the_pause, False, None, True),
        ]

    def test_each_signal_at_each_point(self):
        self.check_signal_at_points((signal.SIGINT, signal.SIGHUP, signal.SIGTERM), self.points())

    def test_every_signal_that_would_end_the_program(self):
        # Where an earlier file is set aside, and at the pause, where it is not.
        points = [p for p in self.points() if p[0] in ("between the lines", "during java", "at the pause")]
        self.check_signal_at_points(OTHER_ENDING_SIGNALS, points)

    def test_a_signal_ignored_at_start_stays_ignored(self):
        # As under nohup: the run goes on to its end, the tools ignore it as well.
        ignore = lambda: signal.signal(IGNORED_AT_START, signal.SIG_IGN)
        points = [p for p in self.points() if p[0] in ("between the lines", "after java")]
        self.check_signal_at_points((IGNORED_AT_START,), points, preexec_fn=ignore)

    def test_a_file_too_large_for_the_limit(self):
        # ulimit -f, with the output going to a file that the first line fills to the limit:
        # every later write is refused with SIGXFSZ, each tool ends by it, and the program once
        # the earlier file is back.
        limit = 1 << 16
        start = encode(OPEN + signing_start("demo.apk"))
        with tempfile.TemporaryFile() as output:
            output.write(b"." * (limit - len(start)))
            output.flush()
            lower = lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
            self.start(stdout=output, preexec_fn=lower)
            _, err = self.finish()
            output.seek(limit - len(start))
            self.assertEqual(output.read(), start)
        self.assertEqual(self.proc.returncode, -signal.SIGXFSZ, err)
        files = tree(self.scratch.work)
        self.assertEqual({k: files.get(k) for k in EARLIER}, EARLIER)
        self.assertEqual(sorted(k for k in files if ".previous" in k), [])

    def test_quillpush_puts_back_none_of_its_own_scratch(self):
        # Its signed package and .idsig from a run that did not end are removed before it signs:
        # a SIGTERM then brings neither back.
        own = {"Dist/Signed.apk": b"left by a run that did not end", "Dist/Signed.apk.idsig": b"its v4 signature"}
        for tool in ("zipalign", "java"):
            with self.subTest(tool), self.fresh_scratch(files=own):
                self.start(HELD, program=("quillpush", "demo.apk"))
                self.during(tool)(signal.SIGTERM)
                out, err = self.finish()
                self.assertEqual(self.proc.returncode, -signal.SIGTERM, out + err)
                self.assertEqual([k for k in tree(self.scratch.work) if k.startswith("Dist/")], ["Dist/"])

    def test_a_closed_standard_output(self):
        # As `quillmark demo.apk out.apk | head -n 3` once head has gone. The program goes on;
        # a tool that writes there ends as it would without the suite, failing the signing.
        for name, env, signed in [("talking tools", {}, False), ("silent tools", {"STANDIN_SILENT": "1"}, True)]:
            with self.subTest(name), self.fresh_scratch():
                read_end, write_end = os.pipe()
                os.close(read_end)
                self.start(env, stdout=write_end)
                os.close(write_end)
                _, err = self.finish()
                self.assertEqual(self.proc.returncode, 0, err)
                files = tree(self.scratch.work)
                self.assertEqual({k: files.get(k) for k in EARLIER}, SIGNED if signed else EARLIER)
                self.assertEqual(sorted(k for k in files if ".previous" in k), [])

    def test_a_caller_that_ignores_sigchld(self):
        # Each tool's status is still read: a java that breaks off is a failed signing.
        ignore = lambda: signal.signal(signal.SIGCHLD, signal.SIG_IGN)
        for name, env, signed in [("java breaks off", {"STANDIN_JAVA_BREAKS_OFF": "1"}, False), ("success", {}, True)]:
            with self.subTest(name), self.fresh_scratch():
                self.start(env, preexec_fn=ignore)
                out, err = self.finish()
                self.assertEqual(self.proc.returncode, 0, err)
                self.assertIn("demo.apk" + VERDICTS[signed] + "\n", out)
                files = tree(self.scratch.work)
                self.assertEqual({k: files.get(k) for k in EARLIER}, SIGNED if signed else EARLIER)

    def test_a_held_signal_then_an_error(self):
        # SIGTERM to the program alone while java runs, which then leaves a folder at out.apk
        # that cannot be put back: the run still ends by the signal, and says where the
        # earlier file waits.
        self.start({**HELD, "STANDIN_JAVA_LEAVES_FOLDER": "1"})
        self.gate.release("zipalign")
        wait_for(lambda: self.gate.has_come("java"), "java never ran")
        os.kill(self.proc.pid, signal.SIGTERM)
        wait_for(lambda: not pending(self.proc.pid, signal.SIGTERM), "the signal was not taken")
        self.gate.release("java")
        out, err = self.finish()
        self.assertEqual(self.proc.returncode, -signal.SIGTERM, out + err)
        self.assertRegex(err, r'\A文件系统错误: remove "out\.apk": .+；签名前的文件在 "out\.apk\.previous"\n\Z')
        self.assertNotIn(VERDICTS[True], out)
        with open(self.scratch.path("out.apk.previous"), "rb") as f:
            self.assertEqual(f.read(), EARLIER["out.apk"])

    def test_sigquit_to_the_program_alone_while_a_tool_runs(self):
        # Ignored there, as system() ignores it (Ctrl+\\ on a terminal is the tool's): the tool
        # goes on, and so does the run.
        for tool in ("zipalign", "java"):
            with self.subTest(tool), self.fresh_scratch():
                self.start(HELD)
                if tool == "java":
                    self.gate.release("zipalign")
                wait_for(lambda: self.gate.has_come(tool), f"{tool} never ran")
                os.kill(self.proc.pid, signal.SIGQUIT)
                wait_for(lambda: not pending(self.proc.pid, signal.SIGQUIT), "the signal was not taken")
                self.gate.release()
                out, err = self.finish()
                self.assertEqual(self.proc.returncode, 0, out + err)
                self.assertEqual(out, transcript(signing("demo.apk", "out.apk", "demo.apk")))

    def test_a_signal_while_the_run_waits_for_its_late_lock(self):
        # The run waits for the current folder, meanwhile its output folder o is made and a run
        # there holds it; once it has the current folder it waits for o. A signal then ends it at
        # once (nothing is aside yet), SIGINT to its group as well, while the run in o goes on.
        for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT):
            with self.subTest(signal=signal.Signals(number).name), self.fresh_scratch(files={"demo.apk": PACKAGE}):
                here, there, late = (Gate(self.scratch.dir) for _ in range(3))
                first = spawn(self, ".", ["demo.apk", "c.apk"], here)
                wait_for(lambda: here.has_come("zipalign"), "the first run's zipalign")
                waiting = spawn(self, ".", ["demo.apk", "o/x.apk"], late)
                read_from(self, waiting, WAIT, stream="stderr")
                put(self.scratch.path("o"), {"app.apk": PACKAGE, "x.apk": b"earlier", **PLACEHOLDERS})
                holder = spawn(self, "o", ["app.apk", "y.apk"], there)
                wait_for(lambda: there.has_come("zipalign"), "the zipalign of the run in o")
                here.release()
                self.assertEqual(first.communicate(b"\n", timeout=PATIENCE)[0].decode().count(VERDICTS[True]), 1)
                o = os.stat(self.scratch.path("o"))
                wait_for(lambda: waits_for_lock(waiting.pid, o) or late.has_come("zipalign"),
                         "the run neither waited for o nor went on")
                self.assertFalse(late.has_come("zipalign"), "the run went on while o was busy")
                if number == signal.SIGINT:
                    os.killpg(waiting.pid, number)
                else:
                    os.kill(waiting.pid, number)
                out, err = waiting.communicate(timeout=PATIENCE)
                self.assertEqual(waiting.returncode, -number, out.decode() + err.decode())
                self.assertNotIn(b"<zipalign>", out)
                with open(self.scratch.path("o", "x.apk"), "rb") as f:
                    self.assertEqual(f.read(), b"earlier")
                there.release()
                self.assertIn(VERDICTS[True], holder.communicate(b"\n", timeout=PATIENCE)[0].decode())

    def test_the_tools_inherit_no_lock(self):
        # A tool that lives on (adb starts a server) would hold the folder for every later run.
        self.start(HELD)
        self.gate.release("zipalign")
        wait_for(lambda: self.gate.has_come("java"), "java never ran")
        java = next(pid for pid, name in children(self.proc.pid).items() if name == "java")
        opened = [os.readlink(f"/proc/{java}/fd/{fd}") for fd in os.listdir(f"/proc/{java}/fd")]
        self.assertNotIn(os.path.realpath(self.scratch.work), opened)
        self.gate.release()
        self.finish()
        self.assertEqual(self.proc.returncode, 0)

