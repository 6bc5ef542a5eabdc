"""A run of a program as its steps, for the bench (bench/bench.py): each program's test file
says, as BENCH, one of its forms and what that run writes and starts, from its own texts. The
bench makes of it the tool lines alone (the floor) and the shell script a user would write for
the job, and checks that the script writes what the program writes."""
from typing import NamedTuple

from expected import signing_start, signing_verdict


# The files the bench's folder holds for every run: what the signing programs find there.
SIGNING_FILES = ("apksigner.jar", "testkey.pk8", "testkey.x509.pem")


class BenchRun(NamedTuple):
    args: list
    steps: list
    files: tuple  # what else the run needs in its folder (empty files)


def bench_run(args, *steps, files=()):
    return BenchRun(list(args), list(steps), tuple(files))


def say(text):
    """Text the program writes itself."""
    return ("say", text)


def tool(*argv):
    """A tool the program starts, with its argument vector."""
    return ("tool", list(argv))


# The interpreter's pause, which the bench's stand-in input ends at once.
PAUSE = ("pause",)


def shell(line):
    """What the user's script does that the program does without a tool (folders, files)."""
    return ("shell", line)


def if_file(path, then, otherwise):
    """Steps that depend on whether the run left a file at path."""
    return ("if_file", path, then, otherwise)


def signing_steps(package, output, aligned):
    """The signing operation: folders, the two tools, the verdict, the clean-up. The bench's
    tools write nothing, so the script's verdict is the one the program gives then."""
    return [
        say(signing_start(package)),
        shell("mkdir -p align Dist"),
        tool("zipalign", "-p", "-v", "4", package, aligned),
        say("\n"),
        tool("java", "-jar", "apksigner.jar", "sign", "--key", "testkey.pk8", "--cert", "testkey.x509.pem",
             "--out", output, aligned),
        if_file(output, [say(signing_verdict(package, True)), shell("rm -rf align")],
                [say(signing_verdict(package, False))]),
    ]
