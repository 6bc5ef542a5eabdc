"""devprobe against the emulated device, through the real adb."""
import unittest

from devicekit import DeviceProcessTest, device_state
from test_devprobe import DEVPROBE_ROWS, devprobe_report
from target import PAUSE

# what the device runs for each query, in order
COMMANDS = [" ".join(words) for _, _, words in DEVPROBE_ROWS]


class DevprobeOnTheDevice(DeviceProcessTest):
    def test_report_shows_the_device_under_its_labels_in_both_forms(self):
        self.tether()
        props = {"ro.product.model": "Probe 9 Pro", "ro.product.manufacturer": "Loop Works",
                 "ro.build.version.release": "13"}
        with self.state.lock:
            self.state.props.update(props)
        battery = device_state.BATTERY_TEMPLATE.format(level=76, status=2, ac="true")
        answers = ["Probe 9 Pro\n", "Loop Works\n", "13\n", device_state.CPUINFO, device_state.MEMINFO,
                   device_state.DF, "Physical density: 440\n", "Physical size: 1080x2340\n", battery]
        for args, serial in (([], None), ([self.serial], self.serial)):
            with self.subTest(args=args):
                mark = len(self.state.snapshot()["commands"])
                self.assertRun(self.run_real("devprobe", *args), devprobe_report(serial, answers) + PAUSE)
                self.assertEqual(self.state.snapshot()["commands"][mark:], COMMANDS,
                                 "every query reached the device, in order")

    def test_named_form_asks_only_the_named_device(self):
        other = self.add_device()
        self.tether()
        self.tether(other)
        with other.state.lock:
            other.state.props["ro.product.model"] = "Other Model"
        run = self.run_real("devprobe", other.serial)
        self.assertIn(DEVPROBE_ROWS[0][1] + "Other Model\n", run.out)
        self.assertEqual(other.state.snapshot()["commands"], COMMANDS)
        self.assertEqual(self.state.snapshot()["commands"], [])


if __name__ == "__main__":
    unittest.main()
