"""The hand-written texts of each program, checked against tools/programs.tsv: the README's
table and sections name every program of the table, in its order, with the row's job, and no
other; each man page has the row's name, job and synopsis, and leaves what every page says
alike (packaging/man/common.roff) and its list of the other programs to the build."""
import glob
import os
import re
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")
sys.path.insert(0, os.path.join(HERE, "..", "process"))
from programs import NAMES, PROGRAMS  # noqa: E402


def read(path):
    with open(os.path.join(ROOT, path), encoding="utf-8") as f:
        return f.read()


def section(text, heading):
    """The lines under a Markdown heading, up to the next heading of its level or higher."""
    level = heading.split(" ")[0]
    start = text.index("\n" + heading + "\n") + len(heading) + 2
    end = re.compile(rf"^#{{1,{len(level)}}} ", re.M).search(text, start)
    return text[start:end.start() if end else len(text)]


class Readme(unittest.TestCase):
    def setUp(self):
        self.text = read("README.md")

    def test_the_program_table(self):
        table = self.text[self.text.index("| Program | Job |\n|---|---|\n"):].split("\n\n")[0].split("\n")[2:]
        self.assertEqual([re.fullmatch(r"\| \[(\w+)\]\(#(\w+)\) \| (.+) \|", row).groups() for row in table],
                         [(p.name, p.name, p.job_en) for p in PROGRAMS])

    def test_a_section_for_each_program(self):
        headings = re.findall(r"^### (.+)$", section(self.text, "## The programs"), re.M)
        # A heading of one lower-case word is a program's; the others are shared topics.
        self.assertEqual([h for h in headings if re.fullmatch(r"[a-z]+", h)], NAMES)

    def test_each_program_names_its_man_page(self):
        for name in NAMES:
            with self.subTest(program=name):
                self.assertIn(f"`man {name}`", section(self.text, f"### {name}"))


class ManPages(unittest.TestCase):
    def test_a_page_for_each_program(self):
        pages = {os.path.basename(p)[:-2] for p in glob.glob(os.path.join(ROOT, "packaging/man/*.1"))}
        self.assertEqual(pages, set(NAMES))

    def test_title_name_and_synopsis_from_the_row(self):
        for p in PROGRAMS:
            with self.subTest(program=p.name):
                page = read(f"packaging/man/{p.name}.1")
                self.assertRegex(page, rf"\n\.TH {p.name.upper()} 1 ")
                self.assertIn(f"\n.SH NAME\n{p.name} \\- {p.job_en}\n.SH SYNOPSIS\n", page)
                synopsis = page[page.index("\n.SH SYNOPSIS\n") + 14:].split("\n.SH ")[0].split("\n")
                self.assertEqual(synopsis[0], f".B {p.name}")
                # The arguments in italics, as the rendered page shows them.
                arguments = " ".join(synopsis[1:]).replace("\\fI", "").replace("\\fR", "")
                self.assertEqual(" ".join([p.name] + ([arguments] if arguments else [])), p.synopsis)

    def test_every_page_fills_in_what_all_pages_say_alike(self):
        """The options, the opening of ENVIRONMENT and SEE ALSO come from packaging/man/common.roff,
        in their places, so that no page says them in words of its own."""
        for p in PROGRAMS:
            with self.subTest(program=p.name):
                page = read(f"packaging/man/{p.name}.1")
                placed = re.findall(r"^@SUITE_MAN_(\w+)@$", page, re.M)
                for piece in ("OPTIONS", "ENVIRONMENT", "SEE_ALSO"):
                    self.assertEqual(placed.count(piece), 1, f"@SUITE_MAN_{piece}@ once, on a line of its own")
                self.assertLess(placed.index("OPTIONS"), placed.index("ENVIRONMENT"))
                self.assertTrue(page.endswith("\n@SUITE_MAN_SEE_ALSO@\n"), "SEE ALSO ends the page")
                self.assertNotIn(".SH SEE ALSO", page)
                self.assertNotIn(".SH OPTIONS", page)

    def test_the_shared_see_also_ends_in_the_tools_and_leaves_the_programs_to_the_build(self):
        common = read("packaging/man/common.roff")
        self.assertTrue(common.endswith('\n.\\" piece SEE_ALSO\n.SH SEE ALSO\n.BR adb (1),\n.BR apksigner (1),\n'
                                        '.BR zipalign (1),\n@SUITE_SEE_ALSO@\n'))


if __name__ == "__main__":
    unittest.main()
