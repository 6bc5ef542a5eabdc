import unittest

from harness import CLOSE, OPEN, PAUSE, ProcessTest, RealAdbServer, marker, not_found


def transcript(message, *adb_args):
    return OPEN + "\n开始安装\"" + message + "\"\n\n" + marker("adb", *adb_args) + CLOSE + PAUSE


class Cargodrop(ProcessTest):
    def test_forms_and_values(self):
        cases = [
            # arguments, message, adb arguments
            (["D:\\apps\\demo.apk"], "D:\\apps\\demo.apk", ["install", "-t", "D:\\apps\\demo.apk"]),
            (["emulator-5554"], "emulator-5554", ["install", "-t", "emulator-5554"]),
            (["DEV01", "D:\\apps\\demo.apk"], "D:\\apps\\demo.apk\"到设备 \"DEV01",
             ["-s", "DEV01", "install", "-t", "D:\\apps\\demo.apk"]),
            (["DEV01", "demo.apk", "surplus"], "demo.apk\"到设备 \"DEV01", ["-s", "DEV01", "install", "-t", "demo.apk"]),
            (["my apps/demo.apk"], "my apps/demo.apk", ["install", "-t", "my apps/demo.apk"]),
            (["a&b.apk"], "a&b.apk", ["install", "-t", "a&b.apk"]),
            (["say \"hi\".apk"], "say \"hi\".apk", ["install", "-t", "say \"hi\".apk"]),
            (["100%.apk"], "100%.apk", ["install", "-t", "100%.apk"]),
            (["%PATH%.apk"], "%PATH%.apk", ["install", "-t", "%PATH%.apk"]),
            ([""], "", ["install", "-t", ""]),
            (["my dev&x", "a b\\"], "a b\\\"到设备 \"my dev&x", ["-s", "my dev&x", "install", "-t", "a b\\"]),
        ]
        for args, message, adb_args in cases:
            with self.subTest(args=args):
                self.assertRun(self.run_program("cargodrop", *args), transcript(message, *adb_args))

    def test_no_argument_prints_usage(self):
        self.assertRun(self.run_program("cargodrop"), OPEN + "\n开始安装\"\n" + CLOSE + PAUSE,
                       err="用法: cargodrop [设备序列号] <APK路径>\n", status=2)

    def test_line_feed_is_refused_before_anything_runs(self):
        for args in (["a\nb.apk"], ["DEV\n01", "x.apk"], ["DEV01", "x\r.apk"]):
            with self.subTest(args=args):
                run = self.run_program("cargodrop", *args)
                self.assertRefused(run, OPEN + "\n开始安装\"\n" + CLOSE + PAUSE)

    def test_missing_adb_still_ends_normally(self):
        self.use_tools()
        run = self.run_program("cargodrop", "demo.apk")
        self.assertRun(run, OPEN + "\n开始安装\"demo.apk\"\n\n" + CLOSE + PAUSE, err=not_found("adb install -t demo.apk"))

    def test_adb_failure_changes_nothing(self):
        run = self.run_program("cargodrop", "demo.apk", env={"STANDIN_ADB_STATUS": "255"})
        self.assertRun(run, transcript("demo.apk", "install", "-t", "demo.apk"))

    def test_end_of_input_ends_the_pause(self):
        self.assertRun(self.run_program("cargodrop", "x.apk", stdin=b""),
                       transcript("x.apk", "install", "-t", "x.apk"))


class CargodropWithRealAdb(ProcessTest):
    def test_no_device_error_shows_between_message_and_banner(self):
        with RealAdbServer() as server:
            run = self.run_program("cargodrop", "demo.apk", env=server.env, path=server.path(), merge=True)
        head = OPEN + "\n开始安装\"demo.apk\"\n\n"
        self.assertTrue(run.out.startswith(head), run.out)
        self.assertTrue(run.out.endswith(CLOSE + PAUSE), run.out)
        adb_said = run.out[len(head):-len(CLOSE + PAUSE)]
        self.assertRegex(adb_said, r"no devices|device .*not found|no devices/emulators")
        self.assertEqual(run.status, 0)


if __name__ == "__main__":
    unittest.main()
