"""keyswitch against the emulated device, through the real adb: a phone's answers for the input
methods it has and for one it does not."""
import unittest

from devicekit import DeviceProcessTest, device_state
from expected import CLOSE, OPEN
from test_keyswitch import keyswitch_message
from target import PAUSE

LATIN, VOICE, PINYIN = device_state.INPUT_METHODS
UNKNOWN = "org.loop.keys/org.loop.keys.Board_2"


class KeyswitchOnTheDevice(DeviceProcessTest):
    def test_device_answers_enable_then_set_as_a_phone_does(self):
        self.tether()
        cases = [
            # arguments, serial (None: default form), identifier, what enable and set answer,
            # the enabled methods and the selected one afterwards
            ([PINYIN], None, PINYIN,
             f"Input method {PINYIN}: now enabled for user #0\n", f"Input method {PINYIN} selected for user #0\n",
             [LATIN, VOICE, PINYIN], PINYIN),
            ([self.serial, LATIN], self.serial, LATIN,
             f"Input method {LATIN}: already enabled for user #0\n", f"Input method {LATIN} selected for user #0\n",
             [LATIN, VOICE, PINYIN], LATIN),
            ([self.serial, UNKNOWN], self.serial, UNKNOWN,
             f"Unknown input method {UNKNOWN} cannot be enabled for user #0\n",
             f"Unknown input method {UNKNOWN} cannot be selected for user #0\n", [LATIN, VOICE, PINYIN], LATIN),
        ]
        for args, serial, ime, enabled, selected, now_enabled, now_selected in cases:
            with self.subTest(args=args):
                with self.state.lock:
                    self.state.ime_events.clear()
                self.assertRun(self.run_real("keyswitch", *args),
                               OPEN + keyswitch_message(serial, ime) + enabled + "\n" + selected + CLOSE + PAUSE)
                snap = self.state.snapshot()
                self.assertEqual(snap["ime_events"], [("enable", ime), ("set", ime)])
                self.assertEqual((snap["ime_enabled"], snap["ime_selected"]), (now_enabled, now_selected))


if __name__ == "__main__":
    unittest.main()
