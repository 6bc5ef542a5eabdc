"""A value that goes into an adb shell line is one word for the device's shell: adb joins the
words after "shell" with blanks, and the device's sh splits them again."""
import unittest

from devicekit import DeviceProcessTest, shell
from expected import device_word
from process_test import ProcessTest
from processes import marker

# program, its arguments for the named form, the words after "shell", the value among them
CASES = [
    ("scalewise", ["DEV01", "320; echo INJECTED"], ["wm", "density"], "320; echo INJECTED"),
    ("scalewise", ["DEV01", "$(reboot)"], ["wm", "density"], "$(reboot)"),
    ("scalewise", ["DEV01", "it's 2"], ["wm", "density"], "it's 2"),
    ("scalewise", ["DEV01", ""], ["wm", "density"], ""),
    ("paneset", ["DEV01", "5 40", "9&60"], ["wm", "size"], "5 40x9&60"),
    ("paneset", ["DEV01", "540`id`", "960"], ["wm", "size"], "540`id`x960"),
    ("keyswitch", ["DEV01", "a.b/.S|reboot"], ["ime", "enable"], "a.b/.S|reboot"),
    ("keyswitch", ["DEV01", "中文>x"], ["ime", "enable"], "中文>x"),
    ("keyswitch", ["DEV01", ""], ["ime", "enable"], ""),
]


def arrives_as(words, value):
    """The words the device's shell makes of the line adb sends for these words."""
    return shell.shell_words(" ".join(words + [device_word(value)]))


class OneWordForTheDevice(ProcessTest):
    """What adb receives, on both platforms, and what the device's shell makes of it."""

    def test_each_value_arrives_as_one_word(self):
        for program, args, words, value in CASES:
            with self.subTest(program=program, value=value):
                run = self.run_program(program, *args)
                self.assertIn(marker("adb", "-s", "DEV01", "shell", *words, device_word(value)), run.out)
                self.assertEqual(arrives_as(words, value), words + [value])


class OneWordOnTheEmulatedDevice(DeviceProcessTest):
    def test_each_value_arrives_as_one_word(self):
        self.tether()
        for program, args, words, value in CASES:
            with self.subTest(program=program, value=value):
                mark = len(self.state.snapshot()["words"])
                self.run_real(program, self.serial, *args[1:], stdin=b"\n")
                self.assertEqual(self.state.snapshot()["words"][mark], words + [value])


if __name__ == "__main__":
    unittest.main()
