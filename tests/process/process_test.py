"""The base of the process tests: each test in a scratch folder of its own, and the checks
of what a run wrote."""
import contextlib
import os
import shutil
import unittest

from adb_server import RealAdbServer
from expected import line_break_refusal
from processes import encode
from scratch import Scratch, put
from target import BIN, EXE, WINDOWS
from terminal import Terminal
from wine import WINE_COMMAND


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
        self.assertIn(run.err, [line_break_refusal(position) for position in range(1, 10)])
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
