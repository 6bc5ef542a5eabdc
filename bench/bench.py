"""What each program costs over the tools it drives.

For every program, side by side and interleaved: the program itself, the same tool command
lines run directly (the floor), and the shell script a user would otherwise write for the
job. Tools are a static do-nothing program, so what is left is the program's own cost.
Before timing, each script is checked to write exactly what its program writes.
"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "process"))
from expected import (CLOSE, DAEMONKICK_DONE, DAEMONKICK_START, DEVPROBE_ROWS, OPEN, POSIX_PAUSE,  # noqa: E402
                      airtether_message, cargodrop_message, conchline_title, devprobe_head, devprobe_tail,
                      keyswitch_message, paneset_message, panerevert_message, quillpush_message,
                      scalewise_message, signing_start, signing_verdict)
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


def pause():
    return say(PAUSE) + "; read -r key; echo"


def script(*steps):
    return "; ".join(steps)


def sign_steps(package, output, aligned):
    """The signing job as a script: folders, the two tools, the verdict, the clean-up."""
    return [
        say(signing_start(package)),
        "mkdir -p align Dist",
        f"zipalign -p -v 4 {package} \"{aligned}\"",
        "echo",
        f"java -jar apksigner.jar sign --key testkey.pk8 --cert testkey.x509.pem --out {output} \"{aligned}\"",
        f"if [ -e {output} ]; then {say(signing_verdict(package, True))}; rm -rf align; "
        f"else {say(signing_verdict(package, False))}; fi",
    ]


def sign_floor(package, output, aligned):
    return [["zipalign", "-p", "-v", "4", package, aligned],
            ["java", "-jar", "apksigner.jar", "sign", "--key", "testkey.pk8", "--cert", "testkey.x509.pem",
             "--out", output, aligned]]


def adb(*words):
    return ["adb", "-s", "DEV01", *words]


def in_table_order(rows):
    """The cases in the order of tools/programs.tsv. A program without a case yet is named and
    left out; a case for a program the table does not have stops the bench."""
    by_name = {row[0]: row for row in rows}
    if set(by_name) - set(NAMES):
        sys.exit(f"bench: cases for programs the table does not have: {sorted(set(by_name) - set(NAMES))}")
    for name in NAMES:
        if name not in by_name:
            print(f"bench: no case for {name} yet (bench/bench.py, cases())", file=sys.stderr)
    return [by_name[name] for name in NAMES if name in by_name]


def cases():
    devprobe_steps = []
    for _, named, words in DEVPROBE_ROWS:
        blank, label, _ = named.split("\n")  # what the two echoes write
        devprobe_steps += ["echo ' '" if blank else "echo", f"echo {label}", "adb -s DEV01 shell " + " ".join(words)]
    return in_table_order([
        ("quillmark", ["demo.apk", "out.apk"], sign_floor("demo.apk", "out.apk", "align/demo.apk"),
         script(say(OPEN), *sign_steps("demo.apk", "out.apk", "align/demo.apk"), say(CLOSE), pause())),
        ("cargodrop", ["DEV01", "x.apk"], [adb("install", "-t", "x.apk")],
         script(say(OPEN + cargodrop_message("x.apk", "DEV01")), "adb -s DEV01 install -t x.apk",
                say(CLOSE), pause())),
        ("quillpush", ["DEV01", "x.apk"],
         sign_floor("x.apk", "Dist/Signed.apk", "align/x.apk") + [adb("install", "-t", "Dist/Signed.apk")],
         script("rm -f Dist/Signed.apk Dist/Signed.apk.idsig",
                say(OPEN + quillpush_message("x.apk", "DEV01")),
                *sign_steps("x.apk", "Dist/Signed.apk", "align/x.apk"), "echo",
                "adb -s DEV01 install -t Dist/Signed.apk", "rm -f Dist/Signed.apk Dist/Signed.apk.idsig",
                say(CLOSE), pause())),
        ("devprobe", ["DEV01"], [adb("shell", *words) for _, _, words in DEVPROBE_ROWS],
         script(say(devprobe_head("DEV01")), *devprobe_steps, say(devprobe_tail("DEV01")), pause())),
        ("paneset", ["DEV01", "540", "960"], [adb("shell", "wm", "size", "540x960")],
         script("adb -s DEV01 shell wm size 540x960", say(paneset_message("DEV01", "540", "960")))),
        ("scalewise", ["DEV01", "320"], [adb("shell", "wm", "density", "320")],
         script(say("adb -s DEV01 shell wm density 320\n"), "adb -s DEV01 shell wm density 320",
                say(scalewise_message("DEV01", "320")))),
        ("panerevert", ["DEV01"], [adb("shell", "wm", "size", "reset")],
         script("adb -s DEV01 shell wm size reset", say(panerevert_message("DEV01")))),
        ("keyswitch", ["DEV01", "IME1"], [adb("shell", "ime", "enable", "IME1"), adb("shell", "ime", "set", "IME1")],
         script(say(OPEN + keyswitch_message("DEV01", "IME1")), "adb -s DEV01 shell ime enable IME1",
                "echo", "adb -s DEV01 shell ime set IME1", say(CLOSE), pause())),
        ("conchline", ["DEV01"], [adb("shell")],
         script(say(conchline_title("DEV01")), "adb -s DEV01 shell", pause())),
        ("airtether", ["127.0.0.1:", "5555"], [["adb", "connect", "127.0.0.1:5555"]],
         script(say(OPEN + airtether_message("127.0.0.1:5555")),
                "adb connect 127.0.0.1:5555", "echo", say(CLOSE), pause())),
        ("daemonkick", [], [["adb", "kill-server"], ["adb", "start-server"]],
         script(say(DAEMONKICK_START), "adb kill-server", "adb start-server", say(DAEMONKICK_DONE))),
    ])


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
    text = script(say(OPEN), *sign_steps("demo.apk", "script-out.apk", "align/demo.apk"), say(CLOSE), pause())
    return [(name, ["demo.apk", "out.apk"], floor, text)]


def main():
    work = tempfile.mkdtemp(prefix="bench-", dir=BUILD)
    try:
        tools = os.path.join(work, "tools")
        os.mkdir(tools)
        for tool in ("adb", "zipalign", "java"):
            os.symlink(NOOP, os.path.join(tools, tool))
        env = {"PATH": tools + ":/usr/bin:/bin", "LANG": "C.UTF-8"}
        # The signing files where a user keeps them, so that the sign line is the one the scripts run.
        for name in ("apksigner.jar", "testkey.pk8", "testkey.x509.pem"):
            open(os.path.join(work, name), "wb").close()
        rows = cases()
        for name, args, _, text in rows:
            check_same_output(name, args, text, work, env)
        # The signing programs also in a folder 35 levels deep, interleaved with the rest: a
        # lock or a check that resolved paths would cost a system call for every level.
        deep = os.path.join(work, *[f"level{n}" for n in range(1, DEPTH + 1)])
        os.makedirs(deep)
        for name in ("apksigner.jar", "testkey.pk8", "testkey.x509.pem"):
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
