"""The hand-written texts that list the programs, checked against tools/programs.tsv: each
names every program of the table, in its order, with the row's job and synopsis where it
gives them, and no other."""
import glob
import os
import re
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")
sys.path.insert(0, os.path.join(HERE, "..", "process"))
from programs import NAMES, PROGRAMS  # noqa: E402

ENGLISH_NUMBERS = ("zero one two three four five six seven eight nine ten eleven twelve thirteen "
                   "fourteen fifteen sixteen seventeen eighteen nineteen twenty").split()


def chinese_number(n):
    digits = "零一二三四五六七八九"
    if n <= 10:
        return (digits + "十")[n]
    tens, ones = divmod(n, 10)
    return (digits[tens] if tens > 1 else "") + "十" + (digits[ones] if ones else "")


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

    def test_the_number_of_programs(self):
        number = ENGLISH_NUMBERS[len(NAMES)]
        self.assertTrue(self.text.startswith(f"# Android console suite\n\n{number.capitalize()} small console programs"))
        self.assertIn(f"the {number} static `.exe` files", section(self.text, "## Packaging"))


class WindowsReadme(unittest.TestCase):
    def test_the_program_list(self):
        text = read("packaging/windows/README.txt")
        head = f"这{chinese_number(len(NAMES))}个程序各用一条命令完成一件 Android 设备上的日常工作：\n"
        self.assertIn(head, text)
        listed = text[text.index(head) + len(head):].split("\n\n")[0].split("\n")
        self.assertEqual([re.fullmatch(r"  (\S+) +(\S+) +(.+)", line).groups() for line in listed],
                         [(p.name, p.job_zh, p.synopsis) for p in PROGRAMS])


class DebianDescription(unittest.TestCase):
    def test_names_each_program_once_in_order(self):
        control = read("packaging/debian/control.in")
        description = control[control.index("\nDescription: "):]
        self.assertIn(f"\n {ENGLISH_NUMBERS[len(NAMES)].capitalize()} small programs ", description)
        named = [name for group in re.findall(r"\(([a-z, ]+)\)", description) for name in group.split(", ")]
        self.assertEqual(named, NAMES)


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


if __name__ == "__main__":
    unittest.main()
