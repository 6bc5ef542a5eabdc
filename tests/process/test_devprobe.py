import re
import unittest

from harness import PAUSE, ProcessTest, RealAdbServer, marker, not_found

BAR = "=" * 22

# Per query: what the default form's echo writes, what the named form's echo writes, and the
# words after "shell". The named labels of rows 1 and 2 have no colon, and row 4's "echo. "
# writes a blank before its line end.
ROWS = [
    ("\n设备型号：\n", "\n设备型号\n", ["getprop", "ro.product.model"]),
    ("\n设备制造商：\n", "\n设备制造商\n", ["getprop", "ro.product.manufacturer"]),
    ("\nAndoid版本：\n", "\nAndoid版本：\n", ["getprop", "ro.build.version.release"]),
    ("\nCPU信息：\n", " \nCPU信息：\n", ["cat", "/proc/cpuinfo"]),
    ("\n内存信息：\n", "\n内存信息：\n", ["cat", "/proc/meminfo"]),
    ("\n存储空间使用状况：\n", "\n存储空间使用状况：\n", ["df"]),
    ("\n当前DPI：\n", "\n当前DPI：\n", ["wm", "density"]),
    ("\n屏幕分辨率：\n", "\n屏幕分辨率：\n", ["wm", "size"]),
    ("\n当前电量与充电状态：\n", "\n当前电量与充电状态：\n", ["dumpsys", "battery"]),
]


def default_head():
    return f"\n{BAR}设备信息{BAR}\n\n"


def default_tail():
    return f"\n\n{BAR}设备信息{BAR}\n" + PAUSE


def named_head(serial):
    return f"\n{BAR}\"{serial}\"的设备信息{BAR}\n\n"


def named_tail(serial):
    return f"\n\n{BAR}\"{serial}\"的设备信息{BAR}\n\n" + PAUSE


def transcript(serial=None, adb_runs=True):
    """The whole output; serial None is the default form. Without adb only the labels show."""
    if serial is None:
        body = "".join(label + (marker("adb", "shell", *q) if adb_runs else "") for label, _, q in ROWS)
        return default_head() + body + default_tail()
    body = "".join(label + (marker("adb", "-s", serial, "shell", *q) if adb_runs else "")
                   for _, label, q in ROWS)
    return named_head(serial) + body + named_tail(serial)


class Devprobe(ProcessTest):
    def test_forms_and_values(self):
        cases = [
            # arguments, serial that reaches adb (None: default form), adb status
            ([], None, "0"),
            (["DEV01"], "DEV01", "0"),
            (["DEV01", "surplus", "more"], "DEV01", "0"),
            (["emulator-5554", "line\nbreak"], "emulator-5554", "0"),
            ([""], "", "0"),
            (["my dev"], "my dev", "0"),
            (["a&b"], "a&b", "0"),
            (["say \"hi\" 100%!"], "say \"hi\" 100%!", "0"),
            (["dir\\"], "dir\\", "0"),
            ([], None, "1"),
            (["DEV01"], "DEV01", "255"),
        ]
        for args, serial, adb_status in cases:
            with self.subTest(args=args, adb_status=adb_status):
                run = self.run_program("devprobe", *args, env={"STANDIN_ADB_STATUS": adb_status})
                self.assertRun(run, transcript(serial))

    def test_line_feed_in_serial_runs_no_query(self):
        for serial in ("DEV\n01", "DEV01\r"):
            with self.subTest(serial=serial):
                run = self.run_program("devprobe", serial)
                self.assertRefused(run, PAUSE)

    def test_missing_adb_every_query_still_runs(self):
        self.use_tools()
        for serial in (None, "DEV01"):
            with self.subTest(serial=serial):
                args = [] if serial is None else [serial]
                selector = [] if serial is None else ["-s", serial]
                commands = [" ".join(["adb", *selector, "shell", *q]) for _, _, q in ROWS]
                self.assertRun(self.run_program("devprobe", *args), transcript(serial, adb_runs=False),
                               err="".join(map(not_found, commands)))


class DevprobeWithRealAdb(ProcessTest):
    def test_unknown_device_is_reported_under_every_label(self):
        serial = "no such dev"
        with RealAdbServer() as server:
            run = self.run_program("devprobe", serial, env=server.env, path=server.path(), merge=True)
        self.assertEqual(run.status, 0)
        self.assertTrue(run.out.startswith(named_head(serial)), run.out)
        self.assertTrue(run.out.endswith(named_tail(serial)), run.out)
        body = run.out[len(named_head(serial)):-len(named_tail(serial))]
        pattern = "".join(re.escape(label) + r"[^\n]*device 'no such dev' not found[^\n]*\n"
                          for _, label, _ in ROWS)
        self.assertRegex(body, r"\A" + pattern + r"\Z")


if __name__ == "__main__":
    unittest.main()
