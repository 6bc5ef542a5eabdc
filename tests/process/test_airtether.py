import re
import unittest

from adb_server import free_port
from expected import CLOSE, OPEN, USAGES, airtether_message, airtether_output
from process_test import ProcessTest
from processes import marker, not_found
from target import PAUSE

USAGE = USAGES["airtether"]


class Airtether(ProcessTest):
    def test_target_is_the_two_parts_joined(self):
        cases = [
            # arguments, joined target
            (["192.0.2.10", ":37"], "192.0.2.10:37"),
            (["192.0.2.10:", "37"], "192.0.2.10:37"),
            (["192.0.2.10", ":37", "surplus"], "192.0.2.10:37"),
            (["192.0.2.10:37", ""], "192.0.2.10:37"),
            (["", "192.0.2.10:37"], "192.0.2.10:37"),
            (["my phone", ":5555"], "my phone:5555"),
            (["192.0.2.10", ": 37"], "192.0.2.10: 37"),
            (["a\"b", "c\\"], "a\"bc\\"),
            (["a&b", "%c%"], "a&b%c%"),
            (["", ""], ""),
        ]
        for args, target in cases:
            with self.subTest(args=args):
                self.assertRun(self.run_program("airtether", *args),
                               airtether_output(target, marker("adb", "connect", target)) + PAUSE)

    def test_too_few_arguments_print_usage(self):
        for args in ([], ["192.0.2.10:37"]):
            with self.subTest(args=args):
                self.assertRun(self.run_program("airtether", *args), OPEN + CLOSE + PAUSE,
                               err=USAGE, status=2)

    def test_failing_or_missing_adb_still_ends_normally(self):
        run = self.run_program("airtether", "192.0.2.10", ":37", env={"STANDIN_ADB_STATUS": "1"})
        self.assertRun(run, airtether_output("192.0.2.10:37", marker("adb", "connect", "192.0.2.10:37")) + PAUSE)
        with self.fresh_scratch(tools=()):
            self.assertRun(self.run_program("airtether", "192.0.2.10", ":37"),
                           airtether_output("192.0.2.10:37", "") + PAUSE, err=not_found("adb connect 192.0.2.10:37"))

    def test_line_break_is_refused_before_the_message(self):
        for args in (["192.0.2.10\n", ":37"], ["192.0.2.10", ":\r37"]):
            with self.subTest(args=args):
                run = self.run_program("airtether", *args)
                self.assertRefused(run, OPEN + CLOSE + PAUSE)


class AirtetherWithRealAdb(ProcessTest):
    def test_refused_connection_is_reported_by_adb(self):
        port = free_port()  # bound and released on loopback: nothing listens there
        target = f"127.0.0.1:{port}"
        self.assertWithRealAdb("airtether", ["127.0.0.1:", str(port)], OPEN + airtether_message(target),
                               "\n" + CLOSE + PAUSE,
                               r"\A" + re.escape(f"failed to connect to '{target}': Connection refused\n") + r"\Z")


if __name__ == "__main__":
    unittest.main()
