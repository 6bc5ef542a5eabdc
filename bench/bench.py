"""What each program costs over the tools it drives.

For every program, side by side and interleaved: the program itself, the same tool command
lines run directly (the floor), and the shell script a user would otherwise write for the
job. Tools are a static do-nothing program, so what is left is the program's own cost.
Before timing, each script is checked to write exactly what its program writes.
"""
import importlib
import os
import shlex
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "process"))
from expected import CLOSE, OPEN, POSIX_PAUSE  # noqa: E402
from bench_runs import PAUSE as PAUSE_STEP, SIGNING_FILES, bench_run, say as say_step, signing_steps  # noqa: E402
from programs import NAMES  # noqa: E402

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build-dist")
REPS = int(os.environ.get("BENCH_REPS", "200"))
REAL_REPS = int(os.environ.get("BENCH_REAL_REPS", "9"))
BIN = os.path.join(BUILD, "bin")
DRIVER = os.path.join(BUILD, "bench", "bench_driver")
NOOP = os.path.join(BUILD, "bench", "noop_tool")

PAUSE = POSIX_PAUSE
SIGNING = ("quillmark", "quillpush")
DEPTH = 35


def say(text):
    """printf of the text, on one line: the driver reads one script per line."""
    text = text.replace("\\", "\\\\").replace("%", "%%").replace("'", "'\\''").replace("\n", "\\n")
    return "printf '" + text + "'"


def script_of(steps):
    """The shell script a user would write for the run's steps."""
    lines = []
    for step in steps:
        kind = step[0]
        if kind == "say":
            lines.append(say(step[1]))
        elif kind == "tool":
            lines.append(shlex.join(step[1]))
        elif kind == "pause":
            lines.append(say(PAUSE) + "; read -r key; echo")
        elif kind == "shell":
            lines.append(step[1])
        elif kind == "if_file":
            _, path, then, otherwise = step
            lines.append(f"if [ -e {shlex.quote(path)} ]; then {script_of(then)}; else {script_of(otherwise)}; fi")
        else:
            raise ValueError(f"bench: a step of no known kind: {step!r}")
    return "; ".join(lines)


def floor_of(steps):
    """The tool lines alone."""
    runs = []
    for step in steps:
        if step[0] == "tool":
            runs.append(step[1])
        elif step[0] == "if_file":
            runs += floor_of(step[2]) + floor_of(step[3])
    return runs


def cases(files):
    """Each program's BENCH, from its own test file (tests/process/test_<name>.py), in the
    table's order, and into files the names of what the runs need in their folder. A program
    whose test file has none is named and left out."""
    rows = []
    for name in NAMES:
        run = getattr(importlib.import_module("test_" + name), "BENCH", None)
        if run is None:
            print(f"bench: test_{name}.py has no BENCH, so {name} is not measured", file=sys.stderr)
            continue
        rows.append((name, run.args, floor_of(run.steps), script_of(run.steps)))
        files.update(run.files)
    return rows


def check_same_output(name, args, text, cwd, env):
    program = subprocess.run([os.path.join(BIN, name), *args], cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                             capture_output=True)
    shell = subprocess.run(["sh", "-c", text], cwd=cwd, env=env, stdin=subprocess.DEVNULL, capture_output=True)
    if program.stdout != shell.stdout:
        sys.exit(f"bench: the script for {name} does not write what the program writes:\n"
                 f"program: {program.stdout!r}\nscript:  {shell.stdout!r}")


def drive(rows, cwd, env, reps, folders=None):
    """folders: the folder a case runs in, by name, where it is not cwd."""
    lines = []
    for name, args, floor, text in rows:
        lines.append(f"case {name}")
        if folders and name in folders:
            lines.append(f"cwd {folders[name]}")
        lines.append("program " + "\t".join([os.path.join(BIN, name.split()[0]), *args]))
        lines += ["floor " + "\t".join(command) for command in floor]
        assert "\n" not in text, name
        lines.append("script " + text)
    out = subprocess.run([DRIVER, str(reps)], input="\n".join(lines) + "\n", text=True, cwd=cwd, env=env,
                         capture_output=True, check=True).stdout
    results = {}
    for line in out.splitlines():
        *name, kind, micros, kib = line.split(" ")
        results.setdefault(" ".join(name), {})[kind] = (float(micros), int(kib))
    return results


def real_tools_case(work):
    """quillmark with the real zipalign and apksigner on a real package."""
    scripts = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts")
    subprocess.run([os.path.join(scripts, "make-test-key.sh"), work], check=True, capture_output=True)
    subprocess.run([os.path.join(scripts, "make-sample-apk.sh"), os.path.join(work, "demo.apk")], check=True,
                   capture_output=True)
    shutil.copy("/usr/share/java/apksigner.jar", os.path.join(work, "apksigner.jar"))
    name = "quillmark (real tools)"
    floor = [["zipalign", "-f", "-p", "-v", "4", "demo.apk", "floor-aligned.apk"],
             ["java", "-jar", "apksigner.jar", "sign", "--key", "testkey.pk8", "--cert", "testkey.x509.pem",
              "--out", "floor-out.apk", "floor-aligned.apk"]]
    text = script_of(bench_run([], say_step(OPEN), *signing_steps("demo.apk", "script-out.apk", "align/demo.apk"),
                               say_step(CLOSE), PAUSE_STEP).steps)
    return [(name, ["demo.apk", "out.apk"], floor, text)]


def main():
    work = tempfile.mkdtemp(prefix="bench-", dir=BUILD)
    try:
        tools = os.path.join(work, "tools")
        os.mkdir(tools)
        for tool in ("adb", "zipalign", "java"):
            os.symlink(NOOP, os.path.join(tools, tool))
        env = {"PATH": tools + ":/usr/bin:/bin", "LANG": "C.UTF-8"}
        # The signing files where a user keeps them, so that the sign line is the one the scripts
        # run, and what the runs name.
        files = set(SIGNING_FILES)
        rows = cases(files)
        for name in files:
            open(os.path.join(work, name), "wb").close()
        for name, args, _, text in rows:
            check_same_output(name, args, text, work, env)
        # The signing programs also in a folder 35 levels deep, interleaved with the rest: a
        # lock or a check that resolved paths would cost a system call for every level.
        deep = os.path.join(work, *[f"level{n}" for n in range(1, DEPTH + 1)])
        os.makedirs(deep)
        for name in files:
            open(os.path.join(deep, name), "wb").close()
        deep_rows = [(f"{name} ({DEPTH} deep)", args, floor, text)
                     for name, args, floor, text in rows if name in SIGNING]
        for name, args, _, text in deep_rows:
            check_same_output(name.split()[0], args, text, deep, env)
        results = drive(rows + deep_rows, work, env, REPS, {name: deep for name, *_ in deep_rows})

        real = os.path.join(work, "real")
        os.mkdir(real)
        real_rows = real_tools_case(real)
        real_env = {"PATH": "/usr/bin:/bin", "LANG": "C.UTF-8"}
        for name, args, _, text in real_rows:
            check_same_output(name.split()[0], args, text, real, real_env)
        results.update(drive(real_rows, real, real_env, REAL_REPS))
    finally:
        shutil.rmtree(work, ignore_errors=True)

    print(f"{'program':24} {'program/floor':>14} {'program/script':>15} {'peak RSS':>10}")
    for name, r in results.items():
        program, floor, shell = r["program"], r["floor"], r["script"]
        print(f"{name:24} {program[0] / floor[0]:14.2f} {program[0] / shell[0]:15.2f} {program[1]:>7} KiB")
    for name in SIGNING:
        deep = results[f"{name} ({DEPTH} deep)"]["program"][0]
        print(f"{name} {DEPTH} levels deep: {deep / results[name]['program'][0]:.2f} times its time one level deep")
    print(f"(medians of {REPS} interleaved runs, {REAL_REPS} with the real tools)")


if __name__ == "__main__":
    main()
