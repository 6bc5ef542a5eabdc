import unittest

from harness import ProcessTest, RealAdbServer, marker, not_found

DEFAULT_MESSAGE = "\n重置设备分辨率。\n"


def named_message(serial):
    return "\n重置设备\"" + serial + "\"的分辨率。\n\n"


class Panerevert(ProcessTest):
    def test_forms_and_values(self):
        reset = ["shell", "wm", "size", "reset"]
        cases = [
            # arguments, the whole output: the default form speaks first, the named one after adb
            ([], DEFAULT_MESSAGE + marker("adb", *reset)),
            (["DEV01"], marker("adb", "-s", "DEV01", *reset) + named_message("DEV01")),
            (["S", "X"], marker("adb", "-s", "S", *reset) + named_message("S")),
            (["S", "line\nbreak"], marker("adb", "-s", "S", *reset) + named_message("S")),
            ([""], marker("adb", "-s", "", *reset) + named_message("")),
            (["my dev&x"], marker("adb", "-s", "my dev&x", *reset) + named_message("my dev&x")),
            (["(a|b)^\"%c%\""], marker("adb", "-s", "(a|b)^\"%c%\"", *reset) + named_message("(a|b)^\"%c%\"")),
        ]
        for args, expected in cases:
            with self.subTest(args=args):
                self.assertRun(self.run_program("panerevert", *args), expected)
                self.assertRun(self.run_program("panerevert", *args, env={"STANDIN_ADB_STATUS": "255"}),
                               expected)

    def test_line_feed_in_serial_is_refused(self):
        run = self.run_program("panerevert", "DEV\n01")
        self.assertRefused(run, "")

    def test_missing_adb_message_still_comes(self):
        self.use_tools()
        cases = [
            ([], DEFAULT_MESSAGE, "adb shell wm size reset"),
            (["DEV01"], named_message("DEV01"), "adb -s DEV01 shell wm size reset"),
        ]
        for args, expected, command in cases:
            with self.subTest(args=args):
                self.assertRun(self.run_program("panerevert", *args), expected, err=not_found(command))


class PanerevertWithRealAdb(ProcessTest):
    def test_unknown_device_error_shows_above_the_message(self):
        serial = "no such dev"
        with RealAdbServer() as server:
            run = self.run_program("panerevert", serial, env=server.env, path=server.path(), merge=True)
        self.assertEqual(run.status, 0)
        tail = named_message(serial)
        self.assertTrue(run.out.endswith(tail), run.out)
        self.assertRegex(run.out[:-len(tail)], r"\A[^\n]*device 'no such dev' not found[^\n]*\n\Z")


if __name__ == "__main__":
    unittest.main()
