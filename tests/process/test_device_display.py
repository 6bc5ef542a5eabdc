"""paneset, panerevert and scalewise against the emulated device; devprobe shows the result."""
import re
import unittest

from devicekit import DeviceProcessTest
from test_panerevert import panerevert_message
from test_paneset import paneset_message
from test_scalewise import scalewise_message


class DisplayOnTheDevice(DeviceProcessTest):
    def shown(self):
        """Density and size as devprobe reports them."""
        out = self.run_real("devprobe", self.serial).out
        match = re.search(r"\n当前DPI：\n(.*?)\n屏幕分辨率：\n(.*?)\n当前电量", out, re.S)
        self.assertIsNotNone(match, out)
        return match.group(1), match.group(2)

    def test_size_and_density_follow_the_programs(self):
        self.tether()
        s = self.serial
        size = "Physical size: 1080x2340\n"
        density = "Physical density: 440\n"
        steps = [
            # program and arguments, its output, device command, density and size devprobe shows
            (["paneset", "540", "960"], paneset_message(None, "540", "960"),
             "wm size 540x960", density, size + "Override size: 540x960\n"),
            (["panerevert", s], panerevert_message(s), "wm size reset", density, size),
            (["paneset", s, "720", "1280"], paneset_message(s, "720", "1280"),
             "wm size 720x1280", density, size + "Override size: 720x1280\n"),
            (["panerevert"], panerevert_message(), "wm size reset", density, size),
            (["scalewise", "320"], "adb shell wm density 320\n" + scalewise_message(None, "320"),
             "wm density 320", density + "Override density: 320\n", size),
            (["scalewise", s, "reset"], f"adb -s {s} shell wm density reset\n" + scalewise_message(s, "reset", True),
             "wm density reset", density, size),
            (["scalewise", s, "280"], f"adb -s {s} shell wm density 280\n" + scalewise_message(s, "280"),
             "wm density 280", density + "Override density: 280\n", size),
            (["scalewise", "reset"], "adb shell wm density reset\n" + scalewise_message(None, "reset", True),
             "wm density reset", density, size),
        ]
        self.assertEqual(self.shown(), (density, size))
        for argv, out, command, shown_density, shown_size in steps:
            with self.subTest(argv=argv):
                mark = len(self.state.snapshot()["commands"])
                self.assertRun(self.run_real(*argv), out)
                self.assertEqual(self.state.snapshot()["commands"][mark:], [command])
                self.assertEqual(self.shown(), (shown_density, shown_size))


if __name__ == "__main__":
    unittest.main()
