#include <gtest/gtest.h>

#include <random>

#include "code_pages.hpp"
#include "frame/adb_lines.hpp"
#include "interpreter_syntax_support.hpp"
#include "frame/quoting.hpp"

using frame::as_one_argument;
using namespace test_support;

namespace {

// What the tool receives when the value is the one argument after "tool ".
std::vector<std::string> through_interpreter(const std::string& value) {
    return arguments_of_line("tool " + as_one_argument(value, single_bytes));
}

}  // namespace

TEST(AsOneArgument, Table) {
    struct Case {
        std::string value, text;
    } cases[] = {
        {"DEV01", "DEV01"},
        {"D:\\apps\\demo.apk", "D:\\apps\\demo.apk"},
        {"192.0.2.10:37", "192.0.2.10:37"},
        {"中文.apk", "中文.apk"},
        {"", "\"\""},
        {"my apps/demo.apk", "\"my apps/demo.apk\""},
        {"a\tb", "\"a\tb\""},
        {"a&b", "\"a&b\""},
        {"a|b<c>d(e)f^g", "\"a|b<c>d(e)f^g\""},
        {"dir\\ x\\", "\"dir\\ x\\\\\""},
        {"a\"b", "^\"a\\^\"b^\""},
        {"a\\\"b", "^\"a\\\\\\^\"b^\""},
        {"100%", "^\"100^%^\""},
        {"%PATH%&x", "^\"^%PATH^%^&x^\""},
        {"hi!", "^\"hi^!^\""},
    };
    for (const Case& c : cases) EXPECT_EQ(as_one_argument(c.value, single_bytes), c.text) << c.value;
}

TEST(AsOneArgument, RefusesLineBreaks) {
    EXPECT_THROW(as_one_argument("a\nb"), frame::value_error);
    EXPECT_THROW(as_one_argument("a\r"), frame::value_error);
    EXPECT_THROW(as_one_argument("\n"), frame::value_error);
}

TEST(AsOneArgument, SpecialValuesComeBackAsOneArgument) {
    for (std::string v :
         {"",       " ",   "a b", "&",    "a&b",     "a&&b", "|",   "<x>",   "(a)",  "^",        "^^&", "%",
          "%PATH%", "!x!", "\"",  "\"\"", "a\"&\"b", "\\",   "a\\", "a\\\\", "\\\"", "x \\\" y", "\t"}) {
        EXPECT_EQ(through_interpreter(v), (std::vector<std::string>{"tool", v})) << v;
    }
}

TEST(AsOneArgument, RandomByteStringsRoundTrip) {
    std::mt19937 rng(20261218);
    // Mostly the interesting characters, sometimes any byte but CR and LF.
    const std::string interesting = " \t\"\\&|<>()^%!ab";
    for (int round = 0; round < 20000; ++round) {
        std::string v(rng() % 12, ' ');
        for (char& c : v) {
            if (rng() % 4 != 0) {
                c = interesting[rng() % interesting.size()];
            } else {
                do c = static_cast<char>(rng() % 256);
                while (c == '\r' || c == '\n');
            }
        }
        ASSERT_EQ(through_interpreter(v), (std::vector<std::string>{"tool", v})) << "value: " << v;
    }
}

TEST(AsOneArgument, Cp936TrailBytesAreNeverSpecial) {
    // 乗 81 5C, 僞 83 5E, 億 83 7C in code page 936: their trail bytes look like \ ^ |.
    const std::string jo = "\x81\x5c", gi = "\x83\x5e", oku = "\x83\x7c";
    EXPECT_EQ(as_one_argument(jo, cp936), jo);
    EXPECT_EQ(as_one_argument(gi, cp936), gi);
    EXPECT_EQ(as_one_argument(oku, cp936), oku);
    // Before a quote the trail byte 0x5C is not a backslash to double.
    EXPECT_EQ(as_one_argument(jo + "\"", cp936), "^\"" + jo + "\\^\"^\"");
    EXPECT_EQ(as_one_argument("a " + jo, cp936), "\"a " + jo + "\"");
    EXPECT_EQ(as_one_argument(gi + "%", cp936), "^\"" + gi + "^%^\"");
    // Byte-wise rules would have doubled or escaped them.
    EXPECT_NE(as_one_argument(jo + "\"", single_bytes), as_one_argument(jo + "\"", cp936));
}

TEST(AsOneArgument, Cp936LoneLeadByteIsOneCharacter) {
    // 0x81 before a byte that cannot be a trail byte is a character of its own: it never
    // takes the quote or '%' after it. Before '\' (0x5C, a trail byte) it is 乗.
    const std::string lone = "\x81";
    EXPECT_EQ(as_one_argument(lone + "\"", cp936), "^\"" + lone + "\\^\"^\"");
    EXPECT_EQ(as_one_argument(lone + "%", cp936, "%%cd:~,%"), "^\"" + lone + "%%cd:~,%^\"");
    EXPECT_EQ(as_one_argument("a " + lone, cp936), "\"a " + lone + "\"");
    EXPECT_EQ(as_one_argument(lone + "\\\"", cp936), "^\"" + lone + "\\\\^\"^\"");
    for (const std::string& v : {lone + "\"", lone + "\"&x", lone + "\x7f\"", "a\"" + lone + "\"b"})
        EXPECT_EQ(arguments_of_line("tool " + as_one_argument(v, cp936)),
                  (std::vector<std::string>{"tool", v}))
            << v;
}

TEST(CountedCharacters, DoubleByteCharactersCountOnce) {
    EXPECT_EQ(frame::counted_characters("", cp936), 0u);
    EXPECT_EQ(frame::counted_characters("adb -s \xD6\xD0\xCE\xC4", cp936), 9u);  // 中文
    EXPECT_EQ(frame::counted_characters("adb -s \xD6\xD0\xCE\xC4", single_bytes), 11u);
    EXPECT_EQ(frame::counted_characters("\x81\"\x81", cp936), 3u);  // lone lead bytes
    // The escaped form of '%' is what cmd reads.
    EXPECT_EQ(frame::counted_characters(as_one_argument("%", cp936, "%%cd:~,%"), cp936), 12u);
}

namespace {

constexpr std::string_view windows_percent = "%%cd:~,%";

// Percent expansion as Windows' interpreter documents it for a command line, before it looks
// at carets or quotes: %NAME% gives the variable's value, here the worst case that every name
// is defined; "%cd:~," names an empty substring of %cd%; an empty name leaves a lone '%' and
// the scan goes on at the second '%'. What an expansion yields is not expanded again.
std::string windows_percent_expansion(std::string_view line) {
    std::string out;
    for (std::size_t i = 0; i < line.size();) {
        std::size_t close = line[i] == '%' ? line.find('%', i + 1) : std::string_view::npos;
        if (close == std::string_view::npos) {
            out += line[i++];
            continue;
        }
        std::string_view name = line.substr(i + 1, close - i - 1);
        if (name.empty()) {
            out += '%';
            i = close;
        } else {
            if (name != "cd:~,") out += "[value of " + std::string(name) + "]";
            i = close + 1;
        }
    }
    return out;
}

// What the tool receives on Windows: percent expansion, then carets, '&' and quotes (the
// stand-in interpreter follows Windows' rules there), then the C runtime's argument rules.
std::vector<std::string> through_windows_interpreter(const std::string& value) {
    const std::string line = "tool " + as_one_argument(value, single_bytes, windows_percent);
    return arguments_of_line(windows_percent_expansion(line));
}

}  // namespace

TEST(AsOneArgument, WindowsPercentForm) {
    struct Case {
        std::string value, text;
    } cases[] = {
        {"100%", "^\"100%%cd:~,%^\""},
        {"%PATH%", "^\"%%cd:~,%PATH%%cd:~,%^\""},
        {"%%", "^\"%%cd:~,%%%cd:~,%^\""},
        {"a b%&", "^\"a b%%cd:~,%^&^\""},
        // The form replaces the caret; other specials keep theirs.
        {"!x!", "^\"^!x^!^\""},
        {"\x83\x5e%", "^\"\x83\x5e%%cd:~,%^\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(as_one_argument(c.value, cp936, windows_percent), c.text) << c.value;
    // The expansion model itself: a name is read unless the form hides it.
    EXPECT_EQ(windows_percent_expansion("a %PATH% b"), "a [value of PATH] b");
    EXPECT_EQ(windows_percent_expansion("^%PATH^%"), "^[value of PATH^]");
    EXPECT_EQ(windows_percent_expansion("%%cd:~,%PATH%%cd:~,%"), "%PATH%");
}

TEST(AsOneArgument, WindowsPercentFormRoundTrips) {
    for (std::string v : {"%", "%%", "%PATH%", "100%", "%cd:~,%", "%%cd:~,%", "^%PATH^%", "%1 %*", "%~dp0",
                          "a \"%PATH%\" b", "%PATH%&x", "%PATH:~0,3%", "!PATH!", "\\%", "%\\\""}) {
        EXPECT_EQ(through_windows_interpreter(v), (std::vector<std::string>{"tool", v})) << v;
    }
    std::mt19937 rng(936);
    const std::string interesting = " \"\\&|<>()^%!:~,cdPATH";
    for (int round = 0; round < 20000; ++round) {
        std::string v(rng() % 12, ' ');
        for (char& c : v) c = interesting[rng() % interesting.size()];
        ASSERT_EQ(through_windows_interpreter(v), (std::vector<std::string>{"tool", v})) << "value: " << v;
    }
}

TEST(AdbCommand, DeviceSelector) {
    EXPECT_EQ(frame::adb_command(std::nullopt, "shell").text(), "adb shell");
    EXPECT_EQ(frame::adb_command(frame::value{"DEV01"}, "shell").text(), "adb -s DEV01 shell");
    EXPECT_EQ(frame::adb_command(frame::value{"my dev"}, "shell").text(), "adb -s \"my dev\" shell");
    EXPECT_EQ(frame::adb_command(frame::value{""}, "wm size reset").text(), "adb -s \"\" wm size reset");
}

TEST(DeviceShellWord, OrdinaryValuesStandAsTypedOthersAreSingleQuoted) {
    struct Case {
        std::string value, word;
    } cases[] = {
        {"320", "320"},
        {"reset", "reset"},
        {"540x960", "540x960"},
        {"com.example.ime/.Service", "com.example.ime/.Service"},
        {"a@b%c+d=e:f,g.h/i_j-k", "a@b%c+d=e:f,g.h/i_j-k"},
        {"", "''"},
        {"320; echo INJECTED", "'320; echo INJECTED'"},
        {"$(reboot)", "'$(reboot)'"},
        {"it's", "'it'\\''s'"},
        {"中文", "'中文'"},
    };
    for (const Case& c : cases) EXPECT_EQ(frame::device_shell_word(c.value), c.word) << c.value;
}
