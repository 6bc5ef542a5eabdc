"""Values at the length the command interpreter can still hand to a tool, and one past it.

Windows' cmd takes a line of at most 8,191 characters (a double-byte character counts once).
On POSIX the kernel takes an argument of at most MAX_ARG_STRLEN bytes with its terminating
zero, and an argument vector and environment together (strings with their zeros, one pointer
each, and the program's file name) of at most sysconf(_SC_ARG_MAX) bytes. A joined or derived
value (paneset's size, airtether's target, the aligned copy of the signing programs) can pass
the first; for the others the test fills the environment so that the tool's vector passes the
second while the program's own still fits.
"""
import os
import unittest
from itertools import zip_longest

from expected import too_long_refusal
from processes import marker
from signing_support import SigningTest, aligned, received
from target import BIN, WINDOWS

WINDOWS_LIMIT = 8191
ALIGN_LINE = "zipalign -p -v 4 {0} \"align\\\\{0}\""
SIGN_ARGS = ["-jar", "apksigner.jar", "sign", "--key", "testkey.pk8", "--cert", "testkey.x509.pem", "--out"]
SIGN_LINE = "java " + " ".join(SIGN_ARGS) + " {0} \"align\\\\{1}\""


def no_package(package):
    """What the stand-ins say when there is no package to align and sign: zipalign, then java."""
    return [f"Unable to open '{package}' as zip archive\n", "apksigner: cannot sign\n"]


def wine_warning(line):
    """Wine's cmd warns of a line of exactly the limit, and still runs it whole."""
    return "批处理中的行可能被截断。正在使用:\n" + line + "\n" if WINDOWS and len(line) == WINDOWS_LIMIT else ""


def output_for(package):
    """An output path a little shorter than the package path."""
    return "o" * (len(package) - 10)


class Case:
    """One program and the value that is made long: its arguments, the argument the error
    names, the tool runs it gives (tool, arguments), the Windows lines that carry it, and
    which POSIX limit it meets: 'argument' or 'total'. `err` gives what the tools say on the
    error stream, one text a run; `fitting` holds the indexes of the runs (and lines) that
    still fit when the value is one too long."""

    def __init__(self, name, program, args, position, runs, lines, posix, unit="a", err=lambda v: [],
                 fitting=()):
        self.name, self.program, self.args, self.position = name, program, args, position
        self.runs, self.lines, self.posix, self.unit, self.err = runs, lines, posix, unit, err
        self.fitting = fitting


CASES = [
    Case("cargodrop, package", "cargodrop", lambda v: [v], 1,
         lambda v: [("adb", ["install", "-t", v])], lambda v: ["adb install -t " + v], "total"),
    Case("cargodrop, Chinese package", "cargodrop", lambda v: ["DEV01", v], 2,
         lambda v: [("adb", ["-s", "DEV01", "install", "-t", v])],
         lambda v: ["adb -s DEV01 install -t " + v], "total", unit="中"),
    Case("quillmark, package", "quillmark", lambda v: [v, "out.apk"], 1,
         lambda v: [("zipalign", ["-p", "-v", "4", v, received(aligned(v))])],
         lambda v: [ALIGN_LINE.format(v)], "argument", err=no_package),
    # The sign line is over and the align line, which carries the package alone, under: the
    # error names the longer of the two arguments that the sign line carries.
    Case("quillmark, package longer than its output", "quillmark", lambda v: [v, output_for(v)], 1,
         lambda v: [("zipalign", ["-p", "-v", "4", v, received(aligned(v))]),
                    ("java", SIGN_ARGS + [output_for(v), received(aligned(v))])],
         lambda v: [ALIGN_LINE.format(v), SIGN_LINE.format(output_for(v), v)], "total", err=no_package,
         fitting=[0]),
    Case("quillpush, package", "quillpush", lambda v: ["DEV01", v], 2,
         lambda v: [("zipalign", ["-p", "-v", "4", v, received(aligned(v))])],
         lambda v: [ALIGN_LINE.format(v)], "argument", err=no_package),
    Case("devprobe, serial", "devprobe", lambda v: [v], 1,
         lambda v: [("adb", ["-s", v, "shell", "getprop", "ro.build.version.release"])],
         # the longest of its nine lines
         lambda v: ["echo.&echo Andoid版本：&adb -s " + v + " shell getprop ro.build.version.release"],
         "total"),
    Case("paneset, width joined with height", "paneset", lambda v: [v, "1920"], 1,
         lambda v: [("adb", ["shell", "wm", "size", v + "x1920"])],
         lambda v: ["adb shell wm size " + v + "x1920"], "argument"),
    Case("scalewise, density", "scalewise", lambda v: ["DEV01", v], 2,
         lambda v: [("adb", ["-s", "DEV01", "shell", "wm", "density", v])],
         lambda v: ["adb -s DEV01 shell wm density " + v], "total"),
    Case("panerevert, serial", "panerevert", lambda v: [v], 1,
         lambda v: [("adb", ["-s", v, "shell", "wm", "size", "reset"])],
         lambda v: ["adb -s " + v + " shell wm size reset"], "total"),
    Case("keyswitch, identifier", "keyswitch", lambda v: [v], 1,
         lambda v: [("adb", ["shell", "ime", "enable", v]), ("adb", ["shell", "ime", "set", v])],
         lambda v: ["adb shell ime enable " + v, "adb shell ime set " + v], "total"),
    Case("conchline, serial", "conchline", lambda v: [v], 1,
         lambda v: [("adb", ["-s", v, "shell"])], lambda v: ["adb -s " + v + " shell"], "total"),
    Case("airtether, first part longer than the second", "airtether", lambda v: [v, ":5555"], 1,
         lambda v: [("adb", ["connect", v + ":5555"])], lambda v: ["adb connect " + v + ":5555"],
         "argument"),
    Case("airtether, second part longer than the first", "airtether", lambda v: ["192.0.2.10", v], 2,
         lambda v: [("adb", ["connect", "192.0.2.10" + v])], lambda v: ["adb connect 192.0.2.10" + v],
         "argument"),
]

# The value of a 'total' case on POSIX; the environment makes up the rest.
TOTAL_VALUE = 1000
PAD_PIECE = 100000


def posix_argument_limit():
    # MAX_ARG_STRLEN: 32 pages, the terminating zero included.
    return os.sysconf("SC_PAGE_SIZE") * 32


def exec_bytes(filename, argv, env):
    """What the kernel counts against sysconf(_SC_ARG_MAX) for one program start."""
    strings = [filename] + argv + [k + "=" + v for k, v in env.items()]
    return sum(len(s.encode()) + 1 for s in strings) + 8 * (len(argv) + len(env))


def padding(size):
    """Environment variables that the kernel counts as exactly size bytes (size >= 15)."""
    count = -(-size // PAD_PIECE) + 1
    text = size - count * (5 + 2 + 8)
    return {f"PAD{i:02}": "x" * (text // count + (1 if i < text % count else 0)) for i in range(count)}


class Length(SigningTest):
    def measure(self, case, value, env, only=None):
        """How much of the limit the value's tool runs take (or those of them that `only`
        indexes), and the limit."""
        def chosen(items):
            return [item for i, item in enumerate(items) if only is None or i in only]
        if WINDOWS:
            return max(len(line) for line in chosen(case.lines(value))), WINDOWS_LIMIT
        if case.posix == "argument":
            return (max(len(a.encode()) + 1 for _, args in chosen(case.runs(value)) for a in args),
                    posix_argument_limit())
        return (max(exec_bytes(os.path.join(self.scratch.tools, tool), [tool] + args, env)
                    for tool, args in chosen(case.runs(value))), os.sysconf("SC_ARG_MAX"))

    def values(self, case):
        """The longest value that fits and the shortest that does not, each with what the
        run's environment gets besides the harness's own."""
        if not WINDOWS and case.posix == "total":
            value = case.unit * TOTAL_VALUE
            used, limit = self.measure(case, value, self.scratch.environment())
            return [(value, padding(limit - used)), (value, padding(limit - used + 1))]
        # The value's part grows in steps of one character; the rest of the line stays.
        first, limit = self.measure(case, case.unit * 1000, {})
        step = (self.measure(case, case.unit * 2000, {})[0] - first) // 1000
        n = 1000 + (limit - first) // step
        return [(case.unit * n, {}), (case.unit * (n + 1), {})]

    def test_just_under_reaches_the_tool_and_just_over_runs_nothing(self):
        for case in CASES:
            with self.subTest(case=case.name), self.fresh_scratch():
                (fits, fits_env), (over, over_env) = self.values(case)
                used, limit = self.measure(case, fits, {**self.scratch.environment(), **fits_env})
                self.assertLessEqual(used, limit)
                self.assertGreater(self.measure(case, over, {**self.scratch.environment(), **over_env})[0], limit)
                if case.fitting:
                    self.assertLessEqual(self.measure(case, over, {**self.scratch.environment(), **over_env},
                                                      only=case.fitting)[0], limit)

                run = self.run_program(case.program, *case.args(fits), env=fits_env, argv0="p")
                # Wine's warning comes as cmd reads a line, before what its tool says.
                self.assertEqual(run.err, "".join(wine_warning(line) + said for line, said in
                                                  zip_longest(case.lines(fits), case.err(fits), fillvalue="")))
                for tool, args in case.runs(fits):
                    self.assertIn(marker(tool, *args), run.out)
                self.assertEqual(run.status, 0)

                args = case.args(over)
                if not WINDOWS:  # the program itself must still start
                    program = os.path.join(os.path.abspath(BIN), case.program)
                    self.assertLessEqual(exec_bytes(program, ["p"] + args,
                                                    {**self.scratch.environment(), **over_env}),
                                         os.sysconf("SC_ARG_MAX"))
                run = self.run_program(case.program, *args, env=over_env, argv0="p")
                self.assertNotRegex(run.out, "<(adb|zipalign|java)>")
                self.assertEqual(run.err, too_long_refusal(case.position))
                self.assertEqual(run.status, 2)
                # The same as a line break in that argument leaves: the banners, what comes
                # before the values are read, the pause.
                broken = list(args)
                broken[case.position - 1] = "a\nb"
                self.assertEqual(run.out, self.run_program(case.program, *broken).out)

    @unittest.skipIf(WINDOWS, "a \"#!\" line is the POSIX kernel's")
    def test_a_script_tool_counts_what_its_interpreter_line_adds(self):
        # The kernel starts a script's interpreter with the script's file name in place of
        # argv[0]; the value fits an ELF adb and not this one.
        value = "a" * TOTAL_VALUE
        with self.fresh_scratch(tools=()):
            adb = os.path.join(self.scratch.tools, "adb")
            with open(adb, "w") as f:
                f.write("#!/bin/sh -e\necho '<adb script>'\n")
            os.chmod(adb, 0o755)
            env = self.scratch.environment()
            used = exec_bytes(adb, ["/bin/sh", "-e", adb, "install", "-t", value], env)
            limit = os.sysconf("SC_ARG_MAX")
            for name, size, ran in [("just under", limit - used, True), ("just over", limit - used + 1, False)]:
                with self.subTest(name):
                    run = self.run_program("cargodrop", value, env=padding(size), argv0="p")
                    self.assertEqual((run.err, run.status), ("", 0) if ran else (too_long_refusal(1), 2))
                    self.assertEqual("<adb script>" in run.out, ran, run.out)

    def test_arguments_the_program_ignores_are_not_measured(self):
        surplus = "a" * (WINDOWS_LIMIT + 100)
        cases = [
            ("daemonkick", [surplus], [("adb", ["kill-server"]), ("adb", ["start-server"])]),
            ("cargodrop", ["DEV01", "x.apk", surplus], [("adb", ["-s", "DEV01", "install", "-t", "x.apk"])]),
            ("airtether", ["192.0.2.10", ":5555", surplus], [("adb", ["connect", "192.0.2.10:5555"])]),
        ]
        for program, args, runs in cases:
            with self.subTest(program=program):
                run = self.run_program(program, *args)
                self.assertEqual(run.err, "")
                for tool, tool_args in runs:
                    self.assertIn(marker(tool, *tool_args), run.out)
                self.assertEqual(run.status, 0)


if __name__ == "__main__":
    unittest.main()
