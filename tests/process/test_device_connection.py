"""airtether, conchline and daemonkick against the emulated device, through the real adb."""
import unittest

from devicekit import DeviceProcessTest
from expected import CLEAR, POSIX_PAUSE
from test_airtether import airtether_output
from test_conchline import conchline_title
from test_daemonkick import DAEMONKICK_DONE, DAEMONKICK_START
from target import PAUSE


class AirtetherOnTheDevice(DeviceProcessTest):
    def test_connects_with_the_target_joined_from_two_parts(self):
        s = self.serial
        cases = [
            # the two parts, what adb says
            (["127.0.0.1:", self.port], f"connected to {s}\n"),
            (["127.0.0.1", ":" + self.port, "surplus"], f"already connected to {s}\n"),
        ]
        for args, adb_said in cases:
            with self.subTest(args=args):
                self.assertRun(self.run_real("airtether", *args), airtether_output(s, adb_said) + PAUSE)
        # "already connected" costs the device a second connection that the server drops again
        self.assertEqual(self.adb("devices").stdout, f"List of devices attached\n{s}\tdevice\n\n".encode())
        self.assertEqual(self.adb("-s", s, "shell", "getprop", "ro.product.model").stdout, b"Loopback 7\n")


class ConchlineOnTheDevice(DeviceProcessTest):
    def test_typed_command_comes_back_and_exit_leads_to_the_pause(self):
        self.tether()
        cases = [
            # arguments, serial (None: default form)
            ([], None),
            ([self.serial, "surplus"], self.serial),
        ]
        for args, serial in cases:
            with self.subTest(args=args):
                with self.state.lock:
                    self.state.commands.clear()
                term = self.terminal("conchline", *args)
                prompt = "loopback:/ $ "
                term.read_until(prompt)
                title = conchline_title(serial).replace("\n", "\r\n")
                self.assertTrue(term.seen.startswith((CLEAR + title + prompt).encode()), term.seen)
                term.type_keys("getprop ro.product.model\r")
                term.read_until("getprop ro.product.model\r\nLoopback 7\r\n" + prompt)
                term.type_keys("exit\r")
                term.read_until(POSIX_PAUSE)
                self.assertTrue(term.running(), "the pause waits for a key")
                term.type_keys("k")
                self.assertEqual(term.finish(), 0)
                shown = term.transcript()
                after_exit = shown[shown.index(prompt + "exit"):]
                self.assertEqual(after_exit.replace("\r", ""), prompt + "exit\n" + PAUSE)
                self.assertEqual(self.state.snapshot()["commands"], ["getprop ro.product.model", "exit"])


class DaemonkickOnTheDevice(DeviceProcessTest):
    def test_device_can_be_connected_again_after_the_restart(self):
        self.tether()
        run = self.run_real("daemonkick", merge=True)
        self.assertRun(run, DAEMONKICK_START
                       + f"* daemon not running; starting now at tcp:{self.server.port}\n"
                       + "* daemon started successfully\n"
                       + DAEMONKICK_DONE)
        self.tether()
        self.assertEqual(self.adb("-s", self.serial, "shell", "getprop", "ro.product.model").stdout,
                         b"Loopback 7\n")
        self.assertEqual(self.state.snapshot()["connections"], 2, "the new server connected anew")


if __name__ == "__main__":
    unittest.main()
