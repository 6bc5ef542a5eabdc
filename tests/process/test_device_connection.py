"""airtether, conchline and daemonkick against the emulated device, through the real adb."""
import unittest

from devicekit import DeviceProcessTest
from harness import CLOSE, OPEN, PAUSE

CLEAR = b"\x1b[H\x1b[2J\x1b[3J"


def connecting(target, adb_said):
    return (OPEN + f"\n尝试连接到{target}中(注意:可能不适用于Android11及以上的设备)......\n\n"
            + adb_said + "\n" + CLOSE + PAUSE)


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
                self.assertRun(self.run_real("airtether", *args), connecting(s, adb_said))
        # "already connected" costs the device a second connection that the server drops again
        self.assertEqual(self.adb("devices").stdout, f"List of devices attached\n{s}\tdevice\n\n".encode())
        self.assertEqual(self.adb("-s", s, "shell", "getprop", "ro.product.model").stdout, b"Loopback 7\n")


class ConchlineOnTheDevice(DeviceProcessTest):
    programs = ("airtether", "conchline")

    def test_typed_command_comes_back_and_exit_leads_to_the_pause(self):
        self.tether()
        cases = [
            # arguments, title
            ([], "ADB Shell\r\n(输入exit退出)\r\n"),
            ([self.serial, "surplus"], f"\"{self.serial}\"的Shell\r\n(输入exit退出)\r\n"),
        ]
        for args, title in cases:
            with self.subTest(args=args):
                with self.state.lock:
                    self.state.commands.clear()
                term = self.terminal("conchline", *args)
                prompt = b"loopback:/ $ "
                self.assertTrue(term.read_until(prompt), term.output)
                self.assertTrue(term.output.startswith(CLEAR + title.encode() + prompt), term.output)
                term.type(b"getprop ro.product.model\r")
                self.assertTrue(term.read_until(b"getprop ro.product.model\r\nLoopback 7\r\n" + prompt),
                                term.output)
                term.type(b"exit\r")
                self.assertTrue(term.read_until(PAUSE.rstrip("\n").encode()), term.output)
                self.assertIsNone(term.proc.poll(), "the pause waits for a key")
                term.type(b"k")
                self.assertEqual(term.proc.wait(timeout=10), 0)
                term.read_until(PAUSE.encode().replace(b"\n", b"\r\n"), timeout=5)
                after_exit = term.output[term.output.index(prompt + b"exit"):]
                self.assertEqual(after_exit.replace(b"\r\n", b"\n").replace(b"\r", b""),
                                 prompt + b"exit\n" + PAUSE.encode())
                self.assertEqual(self.state.snapshot()["commands"], ["getprop ro.product.model", "exit"])


class DaemonkickOnTheDevice(DeviceProcessTest):
    programs = ("airtether", "daemonkick")

    def test_device_can_be_connected_again_after_the_restart(self):
        self.tether()
        run = self.run_real("daemonkick", merge=True)
        self.assertRun(run, "\n重启ADB服务中......\n\n"
                       f"* daemon not running; starting now at tcp:{self.server.port}\n"
                       "* daemon started successfully\n"
                       "\nADB服务重启完成！\n")
        self.tether()
        self.assertEqual(self.adb("-s", self.serial, "shell", "getprop", "ro.product.model").stdout,
                         b"Loopback 7\n")
        self.assertEqual(self.state.snapshot()["connections"], 2, "the new server connected anew")


if __name__ == "__main__":
    unittest.main()
