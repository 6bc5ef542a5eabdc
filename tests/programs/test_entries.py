"""The process tests' ctest entries as tests/process/entries.py names them, on a small test file
of its own: each class of the file with a test in it, no base, nothing imported, and one per
program where the file says PER_PROGRAM = True."""
import importlib
import os
import sys
import tempfile
import textwrap
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "process"))
import entries  # noqa: E402
from programs import NAMES  # noqa: E402

SHARED = '''
import unittest

class Shared(unittest.TestCase):
    def test_shared(self):
        pass
'''

FIXTURE = '''
import unittest
from fixture_shared import Shared

{per_program}

class RunsSomethingTest(unittest.TestCase):
    def test_of_the_base(self):
        self.skipTest("the base")

class Plain(RunsSomethingTest):
    pass

class NoTests(unittest.TestCase):
    def helper(self):
        pass

class Own(unittest.TestCase):
    def test_one(self):
        pass
'''


class Entries(unittest.TestCase):
    def setUp(self):
        self.folder = self.enterContext(tempfile.TemporaryDirectory())
        sys.path.insert(0, self.folder)
        self.addCleanup(sys.path.remove, self.folder)
        with open(os.path.join(self.folder, "fixture_shared.py"), "w") as f:
            f.write(SHARED)

    def entries_of(self, name, per_program):
        with open(os.path.join(self.folder, name + ".py"), "w") as f:
            f.write(textwrap.dedent(FIXTURE.format(per_program="PER_PROGRAM = True" if per_program else "")))
        importlib.invalidate_caches()
        self.addCleanup(sys.modules.pop, name, None)
        return entries.entries(name)

    def test_each_class_with_a_test_that_is_not_a_base(self):
        cases = [
            # file, per program, the entries
            ("test_fixture_one", False, ["test_fixture_one.Plain", "test_fixture_one.Own"]),
            ("test_fixture_each", True, [f"test_fixture_each.{c}.{p}" for c in ("Plain", "Own") for p in NAMES]),
        ]
        for name, per_program, expected in cases:
            with self.subTest(name=name):
                self.assertEqual(self.entries_of(name, per_program), expected)

    def test_the_real_files_each_have_an_entry(self):
        found = entries.entries("test_paneset")
        self.assertEqual(found, ["test_paneset.Paneset"])


if __name__ == "__main__":
    unittest.main()
