"""The table of programs, tools/programs.tsv, as the tests and the bench read it: the same
rules as cmake/programs.cmake ("-" an empty field, "\\n" a line break in usage, arguments
split at blanks)."""
import os
from typing import NamedTuple

TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "programs.tsv")
COLUMNS = ("name", "libraries", "job_en", "job_zh", "synopsis", "arguments", "usage")


class Program(NamedTuple):
    name: str
    libraries: tuple
    job_en: str
    job_zh: str
    synopsis: str
    arguments: tuple  # the kind of each argument, "[kind]" for one that may be left out
    usage: str  # without the line end the program writes after it; "" when it has none


def read(path=TABLE):
    with open(path, encoding="utf-8", newline="") as f:
        text = f.read().replace("\r\n", "\n")
    lines = [line for line in text.split("\n") if line and not line.startswith("#")]
    if tuple(lines[0].split("\t")) != COLUMNS:
        raise ValueError(f"{path}: the header row is not {COLUMNS}")
    programs = []
    for line in lines[1:]:
        fields = ["" if field == "-" else field for field in line.split("\t")]
        if len(fields) != len(COLUMNS):
            raise ValueError(f"{path}: {line!r} has {len(fields)} fields, not {len(COLUMNS)}")
        name, libraries, job_en, job_zh, synopsis, arguments, usage = fields
        programs.append(Program(name, tuple(libraries.split()), job_en, job_zh, synopsis,
                                tuple(arguments.split()), usage.replace("\\n", "\n")))
    return programs


PROGRAMS = read()
NAMES = [p.name for p in PROGRAMS]
