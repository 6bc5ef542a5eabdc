"""keyswitch against the emulated device, through the real adb."""
import unittest

from devicekit import DeviceProcessTest
from expected import CLOSE, OPEN, keyswitch_message
from target import PAUSE


class KeyswitchOnTheDevice(DeviceProcessTest):
    def test_device_sees_enable_then_set_with_the_identifier_intact(self):
        self.tether()
        cases = [
            # arguments, serial (None: default form), identifier
            (["com.example.pinyin/.PinyinIME"], None, "com.example.pinyin/.PinyinIME"),
            ([self.serial, "org.loop.keys/org.loop.keys.Board_2"], self.serial, "org.loop.keys/org.loop.keys.Board_2"),
        ]
        for args, serial, ime in cases:
            with self.subTest(args=args):
                with self.state.lock:
                    self.state.ime_events.clear()
                answers = f"Input method {ime}: now enabled\n" + "\n" + f"Input method {ime} selected\n"
                self.assertRun(self.run_real("keyswitch", *args),
                               OPEN + keyswitch_message(serial, ime) + answers + CLOSE + PAUSE)
                self.assertEqual(self.state.snapshot()["ime_events"], [("enable", ime), ("set", ime)])


if __name__ == "__main__":
    unittest.main()
