"""devprobe against the emulated device, through the real adb."""
import unittest

from devicekit import DeviceProcessTest, emudevice
from harness import PAUSE

BAR = "=" * 22
# label in the default form, label in the named form, device command line
QUERIES = [
    ("设备型号：", "设备型号", "getprop ro.product.model"),
    ("设备制造商：", "设备制造商", "getprop ro.product.manufacturer"),
    ("Andoid版本：", "Andoid版本：", "getprop ro.build.version.release"),
    ("CPU信息：", "CPU信息：", "cat /proc/cpuinfo"),
    ("内存信息：", "内存信息：", "cat /proc/meminfo"),
    ("存储空间使用状况：", "存储空间使用状况：", "df"),
    ("当前DPI：", "当前DPI：", "wm density"),
    ("屏幕分辨率：", "屏幕分辨率：", "wm size"),
    ("当前电量与充电状态：", "当前电量与充电状态：", "dumpsys battery"),
]


def report(serial, answers):
    """devprobe's whole output: its own lines, the echoed labels and the device's answers."""
    if serial is None:
        head = tail = BAR + "设备信息" + BAR
        out = "\n" + head + "\n\n"
    else:
        head = BAR + f"\"{serial}\"的设备信息" + BAR
        tail = head + "\n"
        out = "\n" + head + "\n\n"
    for (plain, named, command), answer in zip(QUERIES, answers):
        if serial is None:
            out += "\n" + plain + "\n"
        elif command == "cat /proc/cpuinfo":
            out += " \n" + named + "\n"  # "echo. & echo": the blank before "&" is echoed
        else:
            out += "\n" + named + "\n"
        out += answer
    return out + "\n\n" + tail + "\n" + PAUSE


class DevprobeOnTheDevice(DeviceProcessTest):
    programs = ("airtether", "devprobe")

    def test_report_shows_the_device_under_its_labels_in_both_forms(self):
        self.tether()
        props = {"ro.product.model": "Probe 9 Pro", "ro.product.manufacturer": "Loop Works",
                 "ro.build.version.release": "13"}
        with self.state.lock:
            self.state.props.update(props)
        battery = emudevice.BATTERY_TEMPLATE.format(level=76, status=2, ac="true")
        answers = ["Probe 9 Pro\n", "Loop Works\n", "13\n", emudevice.CPUINFO, emudevice.MEMINFO,
                   emudevice.DF, "Physical density: 440\n", "Physical size: 1080x2340\n", battery]
        for args, serial in (([], None), ([self.serial], self.serial)):
            with self.subTest(args=args):
                mark = len(self.state.snapshot()["commands"])
                self.assertRun(self.run_real("devprobe", *args), report(serial, answers))
                self.assertEqual(self.state.snapshot()["commands"][mark:], [q[2] for q in QUERIES],
                                 "every query reached the device, in order")

    def test_named_form_asks_only_the_named_device(self):
        other = self.add_device()
        self.tether()
        self.tether(other)
        with other.state.lock:
            other.state.props["ro.product.model"] = "Other Model"
        run = self.run_real("devprobe", other.serial)
        self.assertIn("设备型号\nOther Model\n", run.out)
        self.assertEqual(other.state.snapshot()["commands"], [q[2] for q in QUERIES])
        self.assertEqual(self.state.snapshot()["commands"], [])


if __name__ == "__main__":
    unittest.main()
