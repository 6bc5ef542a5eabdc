"""A value that goes into an adb shell line is one word for the device's shell: adb joins the
words after "shell" with blanks, and the device's sh splits them again."""
import unittest

from devicekit import DeviceProcessTest, shell
from process_test import ProcessTest
from processes import marker

# program, its arguments for the named form, the words after "shell", the value among them,
# and the word adb must receive for it: as typed when it is not empty and every character is
# one of A-Za-z0-9@%+=:,./_-, else single-quoted, each quote in it as '\''.
CASES = [
    ("scalewise", ["DEV01", "320"], ["wm", "density"], "320", "320"),
    ("scalewise", ["DEV01", "320; echo INJECTED"], ["wm", "density"], "320; echo INJECTED", "'320; echo INJECTED'"),
    ("scalewise", ["DEV01", "$(reboot)"], ["wm", "density"], "$(reboot)", "'$(reboot)'"),
    ("scalewise", ["DEV01", "it's 2"], ["wm", "density"], "it's 2", r"'it'\''s 2'"),
    ("scalewise", ["DEV01", "'"], ["wm", "density"], "'", r"''\'''"),
    ("scalewise", ["DEV01", ""], ["wm", "density"], "", "''"),
    ("scalewise", ["DEV01", " "], ["wm", "density"], " ", "' '"),
    ("scalewise", ["DEV01", "a\tb"], ["wm", "density"], "a\tb", "'a\tb'"),
    ("scalewise", ["DEV01", "~root"], ["wm", "density"], "~root", "'~root'"),
    ("scalewise", ["DEV01", "#1"], ["wm", "density"], "#1", "'#1'"),
    ("scalewise", ["DEV01", "*"], ["wm", "density"], "*", "'*'"),
    ("scalewise", ["DEV01", "a\\b"], ["wm", "density"], "a\\b", "'a\\b'"),
    ("scalewise", ["DEV01", "\"x\""], ["wm", "density"], "\"x\"", "'\"x\"'"),
    ("paneset", ["DEV01", "5 40", "9&60"], ["wm", "size"], "5 40x9&60", "'5 40x9&60'"),
    ("paneset", ["DEV01", "540`id`", "960"], ["wm", "size"], "540`id`x960", "'540`id`x960'"),
    ("paneset", ["DEV01", "-1", "+2"], ["wm", "size"], "-1x+2", "-1x+2"),
    ("keyswitch", ["DEV01", "a.b/.S|reboot"], ["ime", "enable"], "a.b/.S|reboot", "'a.b/.S|reboot'"),
    ("keyswitch", ["DEV01", "com.example/.Ime_2-x"], ["ime", "enable"], "com.example/.Ime_2-x", "com.example/.Ime_2-x"),
    ("keyswitch", ["DEV01", "@%+=:,./_-"], ["ime", "enable"], "@%+=:,./_-", "@%+=:,./_-"),
    ("keyswitch", ["DEV01", "中文>x"], ["ime", "enable"], "中文>x", "'中文>x'"),
    ("keyswitch", ["DEV01", "中文"], ["ime", "enable"], "中文", "'中文'"),
    ("keyswitch", ["DEV01", ""], ["ime", "enable"], "", "''"),
]


class OneWordForTheDevice(ProcessTest):
    """What adb receives, on both platforms, and what the device's shell makes of it."""

    def test_each_value_arrives_as_one_word(self):
        for program, args, words, value, word in CASES:
            with self.subTest(program=program, value=value):
                run = self.run_program(program, *args)
                self.assertIn(marker("adb", "-s", "DEV01", "shell", *words, word), run.out)
                self.assertEqual(shell.shell_words(" ".join(words + [word])), words + [value])


class OneWordOnTheEmulatedDevice(DeviceProcessTest):
    def test_each_value_arrives_as_one_word(self):
        self.tether()
        for program, args, words, value, _ in CASES:
            with self.subTest(program=program, value=value):
                mark = len(self.state.snapshot()["words"])
                self.run_real(program, self.serial, *args[1:], stdin=b"\n")
                self.assertEqual(self.state.snapshot()["words"][mark], words + [value])


if __name__ == "__main__":
    unittest.main()
