"""What the Windows programs do with a console control event that comes while a tool runs.

Ctrl+C under Wine is test_terminal's (typed on a pseudo-terminal). Wine 8 raises no Ctrl+Break,
from a terminal or from GenerateConsoleCtrlEvent, so the frame's handler is asked directly: the
test program console_events delivers each event as a console does and says who answered it.
"""
import unittest

from process_test import ProcessTest
from target import TESTS, WINDOWS


@unittest.skipUnless(WINDOWS, "console control events are Windows'")
class ConsoleEvents(ProcessTest):
    tools = ()

    def test_ctrl_c_and_ctrl_break_are_kept_for_the_tool_and_the_rest_end_the_program_once_files_are_back(self):
        run = self.run_program("console_events", folder=TESTS)
        self.assertRun(run, "CTRL_C_EVENT kept\n"
                            "CTRL_BREAK_EVENT kept\n"
                            "CTRL_CLOSE_EVENT passed on\n"
                            "CTRL_LOGOFF_EVENT passed on\n"
                            "CTRL_SHUTDOWN_EVENT passed on\n"
                            # Ctrl+C is the tool's; the others wait until the earlier file is back.
                            "CTRL_C_EVENT while held: does not wait, noted 0, given 0, then kept\n"
                            "CTRL_BREAK_EVENT while held: does not wait, noted 0, given 0, then kept\n"
                            "CTRL_CLOSE_EVENT while held: waits, noted 1, given 1, then passed on\n"
                            "CTRL_LOGOFF_EVENT while held: waits, noted 1, given 1, then passed on\n"
                            "CTRL_SHUTDOWN_EVENT while held: waits, noted 1, given 1, then passed on\n")


if __name__ == "__main__":
    unittest.main()
