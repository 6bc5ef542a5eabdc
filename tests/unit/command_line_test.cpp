#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/adb_lines.hpp"
#include "frame/command_line.hpp"

namespace {

// Argument `position` as the program's arguments hand it out.
frame::value arg(std::size_t position, const std::string& text) { return {text, {{position, text}}}; }

std::vector<std::size_t> positions(const frame::command_line& line) {
    std::vector<std::size_t> carried;
    for (const frame::argument& a : line.carries()) carried.push_back(a.position);
    return carried;
}

}  // namespace

// A line records what its values were made of as they are put in: the serial, each value,
// both parts of a joined one, nothing for a literal or a text of the program's own.
TEST(CommandLine, CarriesTheArgumentsItsValuesWereMadeOf) {
    const frame::value serial = arg(1, "DEV01");
    struct Case {
        frame::command_line line;
        std::string text;
        std::vector<std::size_t> carries;
    } cases[] = {
        {frame::adb_command(std::nullopt, "shell"), "adb shell", {}},
        {frame::adb_command(serial, "shell"), "adb -s DEV01 shell", {1}},
        {frame::adb_command(serial, "install -t ") + arg(2, "my app.apk"),
         "adb -s DEV01 install -t \"my app.apk\"",
         {1, 2}},
        {frame::adb_command(std::nullopt, "install -t ") + frame::value{"Dist/Signed.apk"},
         "adb install -t Dist/Signed.apk",
         {}},
        {frame::adb_command(std::nullopt, "connect ") + (arg(1, "192.0.2.10") + arg(2, ":5555")),
         "adb connect 192.0.2.10:5555",
         {1, 2}},
        {frame::adb_command(serial, "shell wm size ") +
             frame::device_shell_word(arg(2, "540") + "x" + arg(3, "960")),
         "adb -s DEV01 shell wm size 540x960",
         {1, 2, 3}},
        {frame::adb_command(serial, "shell ime set ") + frame::device_shell_word(arg(2, "a b")),
         "adb -s DEV01 shell ime set \"'a b'\"",
         {1, 2}},
        {frame::command_line("echo.&echo x&") + frame::adb_command(serial, "shell df"),
         "echo.&echo x&adb -s DEV01 shell df",
         {1}},
        {frame::adb_command(std::nullopt, "kill-server") + "&" +
             frame::adb_command(std::nullopt, "start-server"),
         "adb kill-server&adb start-server",
         {}},
        // Each argument once, in the order of the arguments.
        {frame::command_line("tool ") + arg(3, "c") + " " + arg(1, "a") + " " + arg(3, "c"),
         "tool c a c",
         {1, 3}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.line.text(), c.text);
        EXPECT_EQ(positions(c.line), c.carries) << c.text;
    }
}

TEST(CommandLine, ACarriedArgumentKeepsItsOwnTextWhateverTheValueBecame) {
    const frame::command_line line =
        frame::adb_command(std::nullopt, "shell wm density ") + frame::device_shell_word(arg(1, "it's"));
    EXPECT_EQ(line.text(), "adb shell wm density 'it'\\''s'");
    EXPECT_EQ(line.carries(), (std::vector<frame::argument>{{1, "it's"}}));
}
