"""Values through quoting and the real command interpreter into a tool's argument vector.

tests/roundtrip runs "adb <value as quoted> end" for each line of its input, through the
platform's interpreter (Wine's cmd for the Windows build); the stand-in adb shows what it got.
Values go in as the target's bytes (code page 936 for Windows), not through any argv.
"""
import unittest

from process_test import ProcessTest
from processes import encode, marker
from target import TESTS, WINDOWS

# A variable the interpreter would expand, with a value that must never reach the tool.
SECRET = {"SUITE_VALUE": "expanded"}

# 乗 81 5C, 僞 83 5E, 億 83 7C in code page 936: each trail byte looks like \ ^ |.
DOUBLE_BYTE = ["乗", "僞", "億"]

VALUES = {
    "blanks": [" ", "a b", "  two  blanks ", "a\tb"],
    "specials alone": ["&", "|", "<", ">", "(", ")", "^", "!", '"'],
    "specials together": ['& | < > ( ) ^ ! "', "a&b", "a&&b", "^&", "(x)|y", '"&"', '""', 'say "hi"'],
    "percent": ["%PATH%", "100%", "%", "%%", "%SUITE_VALUE%", "^%SUITE_VALUE^%", "%SUITE_VALUE:~0,3%",
                "%cd:~,%", "%%cd:~,%", "!SUITE_VALUE!", "%1 %*", "%~dp0", '"%SUITE_VALUE%"', "%SUITE_VALUE%&x"],
    "backslashes": ["dir\\", "a b\\", "a\\\\", "\\", "\\\"", "x \\\" y", "D:\\apps\\demo.apk", "C:\\a b\\c\\"],
    "empty": [""],
    "chinese": ["中文", "中文 路径", "中文&", "中文%PATH%"],
    "double-byte": DOUBLE_BYTE
    + [c + '"' for c in DOUBLE_BYTE]
    + [c + "\\" for c in DOUBLE_BYTE]
    + ["a " + c for c in DOUBLE_BYTE]
    + [c + '\\"' for c in DOUBLE_BYTE]
    + [c + "%PATH%" for c in DOUBLE_BYTE]
    + [c + "&" for c in DOUBLE_BYTE],
}

# Where rules that ignore lead bytes go wrong: 0x5C taken for a backslash to double, a caret
# put before 0x5E or 0x7C, which makes 83 5E 7C: 僞 and a live '|'.
BYTEWISE_CORRUPTS = ['乗"', "a 乗", '乗\\"', '"僞', "僞!"]
BYTEWISE_PIPES = ['億"', '"億', "億!"]


class RoundTrip(ProcessTest):
    def round_trip(self, values, *options):
        return self.run_program("roundtrip", *options, stdin=encode("".join(v + "\n" for v in values)),
                                env=SECRET, folder=TESTS)

    def expected(self, values):
        return "".join(marker("adb", v, "end") for v in values)

    def test_every_value_reaches_the_tool_as_one_argument(self):
        for group, values in VALUES.items():
            with self.subTest(group=group):
                self.assertRun(self.round_trip(values), self.expected(values))

    @unittest.skipUnless(WINDOWS, "code page 936 lead bytes exist only on Windows")
    def test_bytewise_rules_would_break_double_byte_values(self):
        for value in BYTEWISE_CORRUPTS + BYTEWISE_PIPES:
            with self.subTest(value=value):
                run = self.round_trip([value], "--bytewise")
                self.assertNotEqual(run.out, self.expected([value]))
                if value in BYTEWISE_PIPES:
                    # adb's output went into the pipe; the interpreter complains about its other end.
                    self.assertNotIn("<adb>", run.out)
                    self.assertNotEqual(run.err, "")

    @unittest.skipUnless(WINDOWS, "only Wine's interpreter expands variables")
    def test_caret_before_percent_would_let_wine_expand(self):
        for value in ["%SUITE_VALUE%", "100%SUITE_VALUE%"]:
            with self.subTest(value=value):
                run = self.round_trip([value], "--caret-percent")
                self.assertIn("expanded", run.out)


if __name__ == "__main__":
    unittest.main()
