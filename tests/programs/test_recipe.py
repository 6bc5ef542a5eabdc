"""HACKING.md's recipe for adding a program shows paneset's real files: a block introduced by
"(`<path>`, whole):" is that file as it is, and one introduced by "(`<path>`, in part):" is
lines of it, in the file's order. So the recipe shows what builds and passes, and a change to
the files that it does not follow fails here."""
import os
import re
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")
# The five places of a program, as paneset has them.
PLACES = {"tools/paneset/main.cpp", "tools/programs.tsv", "packaging/man/paneset.1",
          "tests/process/test_paneset.py", "README.md"}
SHOWN = re.compile(r"^\(`([^`]+)`, (whole|in part)\):\n\n(`{3,})[a-z]*\n", re.M)


def read(path):
    with open(os.path.join(ROOT, path), encoding="utf-8") as f:
        return f.read()


def recipe():
    text = read("HACKING.md")
    start = text.index("\n## Adding a program\n")
    end = text.index("\n## ", start + 1)
    return text[start:end]


def blocks(text):
    """(path, how, the block's text) of each block the recipe shows from a file."""
    found = []
    for m in SHOWN.finditer(text):
        fence = "\n" + m.group(3) + "\n"
        body_end = text.index(fence, m.end() - 1)
        found.append((m.group(1), m.group(2), text[m.end():body_end + 1]))
    return found


def in_order(lines, within):
    """Whether lines are lines of within, in its order."""
    rest = iter(within)
    return all(any(line == other for other in rest) for line in lines)


class Recipe(unittest.TestCase):
    def test_the_blocks_are_the_files(self):
        shown = blocks(recipe())
        self.assertEqual({path for path, _, _ in shown}, PLACES, "the recipe shows each of the five places")
        for path, how, body in shown:
            with self.subTest(path=path, how=how):
                if how == "whole":
                    self.assertEqual(body, read(path))
                else:
                    self.assertTrue(in_order(body.splitlines(), read(path).splitlines()),
                                    f"the block is not lines of {path} in its order")

    def test_how_blocks_are_read(self):
        """A small recipe: a block in a longer fence holding a shorter one, a plain block."""
        text = ("(`a.md`, in part):\n\n````\n### x\n\n```\nx 1\n```\n````\n\n"
                "(`b.cpp`, whole):\n\n```cpp\nint main() {}\n```\n")
        self.assertEqual(blocks(text), [("a.md", "in part", "### x\n\n```\nx 1\n```\n"),
                                        ("b.cpp", "whole", "int main() {}\n")])
        cases = [
            # lines, file lines, whether they are lines of it in its order
            (["a", "c"], ["a", "b", "c"], True),
            (["c", "a"], ["a", "b", "c"], False),
            (["a", "a"], ["a", "b"], False),
            (["b"], ["a", "bb"], False),
            ([], ["a"], True),
        ]
        for lines, within, expected in cases:
            with self.subTest(lines=lines, within=within):
                self.assertEqual(in_order(lines, within), expected)


if __name__ == "__main__":
    unittest.main()
