"""The ctest entries of the process tests, as unittest finds them: one per test class of each
test_*.py (<file>.<Class>), and, for a file that sets PER_PROGRAM = True, one per class and
program of tools/programs.tsv (<file>.<Class>.<program>). A class counts when it is defined in
its file and unittest finds a test in it; a class whose name ends in "Test" is a base that
others share, not an entry. CMake runs this at configure time (tests/CMakeLists.txt).

python3 -B entries.py [test_file.py ...] prints one entry a line; it stops when a file has no
entry, since such a file would run nothing."""
import importlib
import inspect
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from programs import NAMES  # noqa: E402


def entries(name):
    module = importlib.import_module(name)
    loader = unittest.TestLoader()
    found = []
    for class_name, value in vars(module).items():
        if not (inspect.isclass(value) and issubclass(value, unittest.TestCase)):
            continue
        if value.__module__ != name or class_name.endswith("Test"):
            continue
        if loader.loadTestsFromTestCase(value).countTestCases() == 0:
            continue
        if getattr(module, "PER_PROGRAM", False):
            found += [f"{name}.{class_name}.{program}" for program in NAMES]
        else:
            found.append(f"{name}.{class_name}")
    return found


def main(files):
    if not files:
        files = sorted(f for f in os.listdir(HERE) if f.startswith("test_") and f.endswith(".py"))
    for file in files:
        name = os.path.splitext(os.path.basename(file))[0]
        found = entries(name)
        if not found:
            sys.exit(f"{file}: no test class with a test in it, so no ctest entry would run it")
        print("\n".join(found))


if __name__ == "__main__":
    main(sys.argv[1:])
