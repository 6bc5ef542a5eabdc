"""What the frame gives every program, tested once over the table of programs
(tools/programs.tsv): too few arguments, a line break in a value, adb's status ignored, a
missing adb, and Debian's adb with no device (--help and --version: test_about.py).

Each program's own test file, test_<name>.py, says what the table needs of it: FORMS, one
run of each of its forms (plain values), NOTHING_RUN, what the program writes when it runs no
tool, and BENCH, the run the bench times (bench_runs.py). The rest is read off a run of each
form with the stand-ins."""
import importlib
import os
import re
import unittest

from adb_server import RealAdbServer
from bench_runs import SIGNING_FILES
from expected import USAGES
from process_test import ProcessTest
from processes import marker, not_found
from programs import PROGRAMS
from target import PAUSE, WINDOWS

# One ctest entry per class and program (tests/CMakeLists.txt); SUITE_PROGRAM names it.
PER_PROGRAM = True
ONLY = os.environ.get("SUITE_PROGRAM")
PROGRAMS = [p for p in PROGRAMS if p.name == ONLY] if ONLY else PROGRAMS
MARKER = re.compile(r"^<(\w+)>((?: \[(?:\\.|[^\\\]])*\])*)\n", re.M)
# adb subcommands that talk to the server alone, with no device
SERVER_ONLY = {"connect", "disconnect", "devices", "kill-server", "start-server"}


def own(program):
    """The program's own test module, with its FORMS (and NOTHING_RUN where a form takes
    arguments)."""
    module = importlib.import_module("test_" + program.name)
    needs = ["FORMS"] + (["NOTHING_RUN"] if any(getattr(module, "FORMS", [])) else [])
    for name in needs:
        if not hasattr(module, name):
            raise AssertionError(f"test_{program.name}.py has no {name} (see test_every_program.py)")
    return module


def tool_runs(out):
    """(tool, argument vector) of each stand-in run that the output shows, in order."""
    return [(m.group(1), [re.sub(r"\\(.)", r"\1", a) for a in re.findall(r" \[((?:\\.|[^\\\]])*)\]", m.group(2))])
            for m in MARKER.finditer(out)]


def with_standins(steps):
    """What a run of these steps writes with the stand-ins, when it leaves no file behind."""
    out = ""
    for step in steps:
        if step[0] == "say":
            out += step[1]
        elif step[0] == "tool":
            out += marker(*step[1])
        elif step[0] == "pause":
            out += PAUSE
        elif step[0] == "if_file":
            out += with_standins(step[3])
    return out


def without_adb(out):
    return MARKER.sub(lambda m: "" if m.group(1) == "adb" else m.group(0), out)


class EveryProgramTest(ProcessTest):
    @staticmethod
    def forms():
        """Each program with its own test module and each of its forms."""
        for program in PROGRAMS:
            module = own(program)
            for args in module.FORMS:
                yield program, module, args


class Forms(EveryProgramTest):
    def test_each_form_runs_its_tools_and_ends_with_status_0(self):
        for program, _, args in self.forms():
            with self.subTest(program=program.name, args=args):
                run = self.run_program(program.name, *args)
                self.assertEqual(run.status, 0, run.err)
                self.assertTrue(tool_runs(run.out), "no tool ran")

    @unittest.skipIf(WINDOWS, "the bench runs the POSIX build")
    def test_its_bench_run_is_what_the_program_does(self):
        """BENCH, the run the bench times, against the program with the stand-ins: its texts
        and tool lines in order, java writing nothing as the bench's tools do."""
        for program in PROGRAMS:
            bench = getattr(own(program), "BENCH", None)
            with self.subTest(program=program.name):
                self.assertIsNotNone(bench, f"test_{program.name}.py has no BENCH (see bench_runs.py)")
                files = {name: b"" for name in SIGNING_FILES + bench.files}
                with self.fresh_scratch(files=files):
                    run = self.run_program(program.name, *bench.args, env={"STANDIN_JAVA_WRITES_NOTHING": "1"})
                self.assertRun(run, with_standins(bench.steps))


class TooFewArguments(EveryProgramTest):
    def test_the_usage_and_nothing_run(self):
        for program in PROGRAMS:
            module = own(program)
            fewest = min(len(args) for args in module.FORMS)
            if not program.usage:
                continue
            self.assertGreater(fewest, 0, f"{program.name} has a usage line but a form without arguments")
            for count in range(fewest):
                args = module.FORMS[0][:count]
                with self.subTest(program=program.name, args=args):
                    self.assertRun(self.run_program(program.name, *args), module.NOTHING_RUN,
                                   err=USAGES[program.name], status=2)


class LineBreaks(EveryProgramTest):
    def test_a_line_break_in_any_value_it_reads_runs_nothing(self):
        for program in PROGRAMS:
            module = own(program)
            for args in module.FORMS:
                for position, value in enumerate(args):
                    # a line feed in each value, a carriage return in the last
                    for brk in ("\n", "\r") if position == len(args) - 1 else ("\n",):
                        broken = args[:position] + [value[:1] + brk + value[1:]] + args[position + 1:]
                        with self.subTest(program=program.name, args=broken):
                            self.assertRefused(self.run_program(program.name, *broken), module.NOTHING_RUN)


class AdbStatus(EveryProgramTest):
    def test_a_failing_adb_changes_nothing(self):
        for program, module, args in self.forms():
            # one status of a failed command and adb's own for no device, a form each
            status = "1" if args == module.FORMS[0] else "255"
            with self.subTest(program=program.name, args=args, status=status):
                run = self.run_program(program.name, *args)
                if any(tool == "adb" for tool, _ in tool_runs(run.out)):
                    failed = self.run_program(program.name, *args, env={"STANDIN_ADB_STATUS": status})
                    self.assertEqual((failed.out, failed.err, failed.status), (run.out, run.err, run.status))


class MissingAdb(EveryProgramTest):
    def test_a_missing_adb_is_named_and_the_run_still_ends(self):
        for program, _, args in self.forms():
            with self.subTest(program=program.name, args=args):
                run = self.run_program(program.name, *args)
                commands = [" ".join(["adb", *argv]) for tool, argv in tool_runs(run.out) if tool == "adb"]
                if not commands:
                    continue
                with self.fresh_scratch(tools=tuple(t for t in self.tools if t != "adb")):
                    missing = self.run_program(program.name, *args)
                self.assertRun(missing, without_adb(run.out), err=run.err + "".join(map(not_found, commands)))


# What adb writes for one command when it finds no device (or not the one named): lines, one
# of them saying so.
NO_DEVICE = r"(?:[^\n]*\n)*?[^\n]*(?:no devices|device '[^'\n]*' not found)[^\n]*\n(?:[^\n]*\n)*?"


@unittest.skipIf(WINDOWS, "Debian's adb is a Linux program")
class NoDeviceWithRealAdb(EveryProgramTest):
    def test_no_device_is_reported_by_adb_in_place_of_each_command(self):
        """Each form whose tools are adb commands for a device, against Debian's adb server with
        no device: status 0, and the program's own text as with the stand-ins, adb's one line in
        place of each command."""
        server = self.enterContext(RealAdbServer())
        for program, _, args in self.forms():
            with self.subTest(program=program.name, args=args):
                run = self.run_program(program.name, *args)
                if any(tool != "adb" or set(argv) & SERVER_ONLY for tool, argv in tool_runs(run.out)):
                    continue
                pattern = NO_DEVICE.join(re.escape(piece) for piece in MARKER.split(run.out)[::3])
                real = self.run_program(program.name, *args, env=server.env, path=server.path(), merge=True)
                self.assertEqual(real.status, 0, real.out)
                self.assertRegex(real.out, r"\A" + pattern + r"\Z")


if __name__ == "__main__":
    unittest.main()
