"""The configure's reading of tools/programs.tsv (cmake/programs.cmake, run here in script
mode): it stops on a table that does not match the tools/ folders or is malformed, and reads
the real table as the tests' reader does."""
import os
import re
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")
sys.path.insert(0, os.path.join(HERE, "..", "process"))
from programs import COLUMNS, NAMES  # noqa: E402

CMAKE = os.environ.get("SUITE_CMAKE", "cmake")
HEADER = "\t".join(COLUMNS)
ALPHA = "alpha\t-\tdo the first thing\t做第一件事\talpha <值>\tnone\t用法: alpha <值>\\n例如: alpha 1"
BETA = "beta\tsigning install_lib\tdo the second thing\t做第二件事\tbeta [设备序列号]\t[serial]\t-"


def configure(tools):
    """Runs the table check on a tools folder; returns its status and what it wrote."""
    run = subprocess.run([CMAKE, f"-DSUITE_TOOLS={tools}", "-P", os.path.join(ROOT, "cmake", "programs.cmake")],
                         capture_output=True, text=True, timeout=60)
    return run.returncode, run.stdout + run.stderr


class Table(unittest.TestCase):
    def check(self, lines, folders=("alpha", "beta")):
        with tempfile.TemporaryDirectory() as tools:
            with open(os.path.join(tools, "programs.tsv"), "w", encoding="utf-8", newline="") as f:
                f.write("".join(line + "\n" for line in lines))
            for folder in folders:
                os.mkdir(os.path.join(tools, folder))
                open(os.path.join(tools, folder, "main.cpp"), "w").close()
            return configure(tools)

    def test_a_table_that_matches_its_folders(self):
        status, said = self.check(["# a comment", HEADER, ALPHA, "", BETA])
        self.assertEqual((status, said.strip()), (0, "-- programs: alpha beta"))

    def test_refused(self):
        cases = [
            ("a main.cpp without a row", [HEADER, ALPHA, BETA], ("alpha", "beta", "gamma"),
             r"gamma/main\.cpp has no row in .*programs\.tsv"),
            ("a row without its main.cpp", [HEADER, ALPHA, BETA], ("alpha",),
             r"programs\.tsv:3: beta has a row but no .*beta/main\.cpp"),
            ("a field too few", [HEADER, ALPHA, BETA.rsplit("\t", 1)[0]], ("alpha", "beta"),
             r"programs\.tsv:3: 6 fields, not 7"),
            ("an empty field", [HEADER, ALPHA, BETA.replace("\t-", "\t")], ("alpha", "beta"),
             r"programs\.tsv:3: beta has an empty usage; write - for none"),
            ("no Chinese job", [HEADER, ALPHA.replace("做第一件事", "-"), BETA], ("alpha", "beta"),
             r"programs\.tsv:2: alpha needs a job_zh"),
            ("a name twice", [HEADER, ALPHA, ALPHA], ("alpha",), r"programs\.tsv:3: alpha has a row already"),
            ("a name that is no program's", [HEADER, ALPHA, "Beta" + BETA[4:]], ("alpha",),
             r"programs\.tsv:3: \"Beta\" is not a program name"),
            ("the columns in another order", [HEADER.replace("job_en\tjob_zh", "job_zh\tjob_en"), ALPHA],
             ("alpha",), r"programs\.tsv:1: the header row must be the columns name, libraries, job_en"),
            ("a carriage return in a field", [HEADER, ALPHA.replace("\\n", "\r")], ("alpha",),
             r"programs\.tsv: a carriage return inside a line"),
            ("no rows", [HEADER], (), r"no program rows"),
            # the arguments' kinds, which completion offers from
            ("a kind completion does not know", [HEADER, ALPHA.replace("\tnone\t", "\tnumber\t")], ("alpha",),
             r"programs\.tsv:2: alpha's argument 1 is of no known kind \(serial, apk, file, density, ime, "
             r"none\): \"number\""),
            ("more kinds than arguments", [HEADER, ALPHA.replace("\tnone\t", "\tnone none\t")], ("alpha",),
             r"programs\.tsv:2: alpha's arguments column has 2 kinds, its synopsis 1 arguments"),
            ("no kinds for an argument", [HEADER, ALPHA.replace("\tnone\t", "\t-\t")], ("alpha",),
             r"programs\.tsv:2: alpha's arguments column has 0 kinds, its synopsis 1 arguments"),
            ("an optional argument given as required", [HEADER, ALPHA, BETA.replace("[serial]", "serial")],
             ("alpha", "beta"), r"programs\.tsv:3: beta's argument 1 is in brackets in its synopsis, not in arguments"),
            ("a required argument given as optional", [HEADER, ALPHA.replace("\tnone\t", "\t[none]\t")], ("alpha",),
             r"programs\.tsv:2: alpha's argument 1 is in brackets in arguments, not in its synopsis"),
            ("an optional argument after a required one",
             [HEADER, ALPHA.replace("alpha <值>\tnone", "alpha <值> [设备序列号]\tnone [serial]")], ("alpha",),
             r"programs\.tsv:2: alpha's argument 2 may be left out, after one that may not"),
        ]
        for what, lines, folders, message in cases:
            with self.subTest(what):
                status, said = self.check(lines, folders)
                self.assertNotEqual(status, 0)
                self.assertRegex(re.sub(r"\s+", " ", said), message)

    def test_the_real_table(self):
        status, said = configure(os.path.join(ROOT, "tools"))
        self.assertEqual((status, said.strip()), (0, "-- programs: " + " ".join(NAMES)))


if __name__ == "__main__":
    unittest.main()
