import re
import unittest

from adb_server import free_port
from bench_runs import PAUSE as BENCH_PAUSE, bench_run, say, tool
from expected import CLOSE, OPEN
from process_test import ProcessTest
from processes import marker
from target import PAUSE


def airtether_message(target):
    return "\n尝试连接到" + target + "中(注意:可能不适用于Android11及以上的设备)......\n\n"


def airtether_output(target, adb_said):
    """airtether's whole output up to the pause, around what adb said."""
    return OPEN + airtether_message(target) + adb_said + "\n" + CLOSE


# What the tests of every program (test_every_program.py) take of this one: a run of each
# form, and what it writes when it runs no tool.
FORMS = [["192.0.2.10", ":37"]]
NOTHING_RUN = OPEN + CLOSE + PAUSE
# What the bench (bench/bench.py) times of it.
BENCH = bench_run(["127.0.0.1:", "5555"], say(OPEN + airtether_message("127.0.0.1:5555")),
                  tool("adb", "connect", "127.0.0.1:5555"), say("\n" + CLOSE), BENCH_PAUSE)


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

class AirtetherWithRealAdb(ProcessTest):
    def test_refused_connection_is_reported_by_adb(self):
        port = free_port()  # bound and released on loopback: nothing listens there
        target = f"127.0.0.1:{port}"
        self.assertWithRealAdb("airtether", ["127.0.0.1:", str(port)], OPEN + airtether_message(target),
                               "\n" + CLOSE + PAUSE,
                               r"\A" + re.escape(f"failed to connect to '{target}': Connection refused\n") + r"\Z")


if __name__ == "__main__":
    unittest.main()
