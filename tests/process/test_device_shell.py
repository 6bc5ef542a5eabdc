"""The emulated device's shell as a user meets it: `ls` of its small tree, `sleep`, `exit`, and
Ctrl+C in conchline's interactive shell interrupting a running command."""
import time
import unittest

from devicekit import DeviceProcessTest
from expected import POSIX_PAUSE
from screen import shown

PROMPT = "loopback:/ $ "


class ShellCommands(DeviceProcessTest):
    def setUp(self):
        super().setUp()
        self.assertEqual(self.adb("connect", self.serial).stdout, f"connected to {self.serial}\n".encode())

    def shell(self, *args):
        return self.adb("-s", self.serial, "shell", *args).stdout.decode()

    def test_ls_lists_the_tree_and_what_was_pushed(self):
        pushed = self.scratch.path("notes.txt")
        with open(pushed, "w") as f:
            f.write("x\n")
        self.assertEqual(self.adb("-s", self.serial, "push", pushed, "/data/local/tmp/").returncode, 0)
        cases = [
            # arguments, answer
            ([], "data\nproc\nsdcard\nsystem\n"),
            (["/"], "data\nproc\nsdcard\nsystem\n"),
            (["/sdcard"], "DCIM\nDownload\nMusic\nPictures\n"),
            (["-1", "system/"], "app\nbin\netc\nframework\n"),
            (["/proc"], "cpuinfo\nmeminfo\n"),
            (["/data/local/../local/tmp"], "notes.txt\n"),
            (["/proc/cpuinfo"], "/proc/cpuinfo\n"),
            (["/proc", "/data"], "/data:\nlocal\n\n/proc:\ncpuinfo\nmeminfo\n"),
            (["/nosuch", "/data"], "ls: /nosuch: No such file or directory\n/data:\nlocal\n"),
            (["/sdcard/DCIM"], ""),
            (["-l"], "ls: Unknown option 'l' (see \"ls --help\")\n"),
        ]
        for args, answer in cases:
            with self.subTest(args=args):
                self.assertEqual(self.shell("ls", *args), answer)

    def test_sleep_waits_before_the_command_ends(self):
        cases = [
            # arguments, least seconds
            (["1"], 1.0),
            (["0.3", "0.4"], 0.7),
            (["0.02m"], 1.2),
        ]
        for args, least in cases:
            with self.subTest(args=args):
                started = time.monotonic()
                self.assertEqual(self.shell("sleep", *args), "")
                self.assertGreaterEqual(time.monotonic() - started, least)
        for args, answer in ([[], "sleep: Needs 1 argument\n"], [["soon"], "sleep: invalid number 'soon'\n"],
                             [["-1"], "sleep: invalid number '-1'\n"]):
            with self.subTest(args=args):
                self.assertEqual(self.shell("sleep", *args), answer)


class InteractiveShellInConchline(DeviceProcessTest):
    def setUp(self):
        super().setUp()
        self.tether()
        self.term = self.terminal("conchline")
        self.term.read_until(PROMPT)

    def enter(self, line, answer):
        """Types a line and waits until it and `answer` have come back (each line here is typed once)."""
        self.term.type(line + "\r")
        self.term.read_until(line + "\r\n" + answer)

    def test_ctrl_c_interrupts_sleep_and_gives_a_new_prompt(self):
        term = self.term
        self.enter("sleep 60", "")
        with self.assertRaises(AssertionError, msg="sleep did not wait"):
            term.read_until("sleep 60\r\n" + PROMPT, timeout=1)
        started = time.monotonic()
        term.type("\x03")
        term.read_until("sleep 60\r\n^C\r\n" + PROMPT, timeout=5)
        self.assertLess(time.monotonic() - started, 5)
        self.assertTrue(term.running(), "Ctrl+C reached the device, not adb")
        self.enter("getprop ro.product.model", "Loopback 7\r\n" + PROMPT)
        self.assertEqual(shown(term.seen)[-5:], ["loopback:/ $ sleep 60", "^C",
                                                 "loopback:/ $ getprop ro.product.model",
                                                 "Loopback 7", "loopback:/ $"])

    def test_keys_typed_during_sleep_wait_for_the_prompt(self):
        term = self.term
        started = time.monotonic()
        term.type("sleep 1\recho after\r")
        term.read_until("sleep 1\r\n" + PROMPT + "echo after\r\nafter\r\n" + PROMPT)
        self.assertGreaterEqual(time.monotonic() - started, 1.0)
        self.assertEqual(shown(term.seen)[-4:], ["loopback:/ $ sleep 1", "loopback:/ $ echo after",
                                                 "after", "loopback:/ $"])

    def test_ls_and_exit_with_a_status(self):
        term = self.term
        self.enter("ls /sdcard", "DCIM\r\nDownload\r\nMusic\r\nPictures\r\n" + PROMPT)
        self.enter("exit now", "/system/bin/sh: exit: now: bad number\r\n" + PROMPT)
        term.type("exit 3\r")
        term.read_until(POSIX_PAUSE)
        term.type("k")
        self.assertEqual(term.finish(), 0)
        self.assertEqual(self.state.snapshot()["commands"], ["ls /sdcard", "exit now", "exit 3"])


if __name__ == "__main__":
    unittest.main()
