"""keyswitch against the emulated device, through the real adb."""
import unittest

from devicekit import DeviceProcessTest
from harness import CLOSE, OPEN, PAUSE


class KeyswitchOnTheDevice(DeviceProcessTest):
    programs = ("airtether", "keyswitch")

    def test_device_sees_enable_then_set_with_the_identifier_intact(self):
        self.tether()
        cases = [
            # arguments, identifier, message
            (["com.example.pinyin/.PinyinIME"], "com.example.pinyin/.PinyinIME",
             "\n尝试激活输入法: \"com.example.pinyin/.PinyinIME\"\n"),
            ([self.serial, "org.loop.keys/org.loop.keys.Board_2"], "org.loop.keys/org.loop.keys.Board_2",
             f"\n尝试激活设备\"{self.serial}\"的输入法: \"org.loop.keys/org.loop.keys.Board_2\"\n"),
        ]
        for args, ime, message in cases:
            with self.subTest(args=args):
                with self.state.lock:
                    self.state.ime_events.clear()
                answers = f"Input method {ime}: now enabled\n" + "\n" + f"Input method {ime} selected\n"
                self.assertRun(self.run_real("keyswitch", *args), OPEN + message + "\n" + answers + CLOSE + PAUSE)
                self.assertEqual(self.state.snapshot()["ime_events"], [("enable", ime), ("set", ime)])


if __name__ == "__main__":
    unittest.main()
