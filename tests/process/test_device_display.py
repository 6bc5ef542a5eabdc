"""paneset, panerevert and scalewise against the emulated device; devprobe shows the result."""
import re
import unittest

from devicekit import DeviceProcessTest


class DisplayOnTheDevice(DeviceProcessTest):
    programs = ("airtether", "paneset", "panerevert", "scalewise", "devprobe")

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
            (["paneset", "540", "960"], "\n更改分辨率为\n\n宽:540\n高:960\n",
             "wm size 540x960", density, size + "Override size: 540x960\n"),
            (["panerevert", s], f"\n重置设备\"{s}\"的分辨率。\n\n", "wm size reset", density, size),
            (["paneset", s, "720", "1280"], f"\n更改指定设备\"{s}\"的分辨率为\n\n宽:720\n高:1280\n",
             "wm size 720x1280", density, size + "Override size: 720x1280\n"),
            (["panerevert"], "\n重置设备分辨率。\n", "wm size reset", density, size),
            (["scalewise", "320"], "adb shell wm density 320\n\n更改DPI数值： 320\n",
             "wm density 320", density + "Override density: 320\n", size),
            (["scalewise", s, "reset"], f"adb -s {s} shell wm density reset\n\n已重置指定设备\"{s}\"的DPI。\n",
             "wm density reset", density, size),
            (["scalewise", s, "280"], f"adb -s {s} shell wm density 280\n\n更改指定设备\"{s}\"的DPI数值： 280\n",
             "wm density 280", density + "Override density: 280\n", size),
            (["scalewise", "reset"], "adb shell wm density reset\n\n已重置DPI。\n",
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
