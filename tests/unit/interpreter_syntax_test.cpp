/*
 * Feeds tables of command lines to the splitter, the argument parser and the builtin classifier,
 * and compares the results with values written out by hand. Each function is tested apart from the
 * others, though the tables follow one order: split_commands resolves carets and leaves quotes in
 * place, so the parse_arguments rows hold quotes and backslashes but no carets. Spaces around '&'
 * stay with the commands, which is why the classifier has a row with a leading space.
 */
#include <gtest/gtest.h>

#include "frame/interpreter_syntax.hpp"

namespace interp = frame::interpreter_syntax;
using strings = std::vector<std::string>;

// In "a ^^&b" the first caret escapes the second, so '&' stands bare and splits. In the row with
// ^" the escaped quotes open no quoted stretch, so the '&' between them splits too.
TEST(SplitCommands, Table) {
    struct Case {
        std::string line;
        strings commands;
    } cases[] = {
        {"adb shell", {"adb shell"}},
        {"adb kill-server&adb start-server", {"adb kill-server", "adb start-server"}},
        {"echo.&echo 设备型号：&adb shell getprop ro.product.model",
         {"echo.", "echo 设备型号：", "adb shell getprop ro.product.model"}},
        {"echo. & echo CPU信息：&adb -s D shell", {"echo. ", " echo CPU信息：", "adb -s D shell"}},
        {"a \"x&y\" b", {"a \"x&y\" b"}},
        {"a ^&b", {"a &b"}},
        {"a ^^&b", {"a ^", "b"}},
        {"a \"^&\"", {"a \"^&\""}},
        {"a ^\"x&y^\"", {"a \"x", "y\""}},
        {"^\"a b^\"", {"\"a b\""}},
        {"a \"|<>()\"", {"a \"|<>()\""}},
        {"a ^| ^< ^> ^( ^)", {"a | < > ( )"}},
        {"a&", {"a", ""}},
    };
    for (const Case& c : cases) EXPECT_EQ(interp::split_commands(c.line), c.commands) << c.line;
}

TEST(SplitCommands, RefusesWhatTheSuiteDoesNotSpeakNamingIt) {
    const struct {
        std::string line, named;
    } cases[] = {{"a | b", "'|'"}, {"a > f", "'>'"},   {"a < f", "'<'"},
                 {"(a)", "'('"},   {"a && b", "'&&'"}, {"a & b)", "')'"}};
    for (const auto& c : cases) {
        try {
            interp::split_commands(c.line);
            // Reached when nothing was thrown; it is non-fatal, so the remaining rows still run.
            ADD_FAILURE() << c.line << " was not refused";
        } catch (const interp::syntax_error& e) {
            EXPECT_EQ(std::string(e.what()), "本工具集的命令行里没有 " + c.named) << c.line;
        }
    }
}

// Backslashes count as escapes just before a quote: two give one backslash and the quote opens a
// stretch, three give one backslash and a literal quote. Elsewhere they stay as written, so the
// doubled pair in align\\demo.apk arrives doubled.
TEST(ParseArguments, MicrosoftRuntimeRules) {
    struct Case {
        std::string text;
        strings args;
    } cases[] = {
        {"adb install -t x.apk", {"adb", "install", "-t", "x.apk"}},
        {"  a   b  ", {"a", "b"}},
        {"a \"b c\" d", {"a", "b c", "d"}},
        {"a \"\"", {"a", ""}},
        {"a b\"c d\"e", {"a", "bc de"}},
        {"a \\\"b", {"a", "\"b"}},
        {"a \\\\\"b c\"", {"a", "\\b c"}},
        {"a \\\\\\\"b", {"a", "\\\"b"}},
        {"a b\\c\\", {"a", "b\\c\\"}},
        {"zipalign \"align\\\\demo.apk\"", {"zipalign", "align\\\\demo.apk"}},
        {"a \"x", {"a", "x"}},
        {"a\tb", {"a", "b"}},
    };
    for (const Case& c : cases) EXPECT_EQ(interp::parse_arguments(c.text), c.args) << c.text;
}

TEST(Classify, Builtins) {
    using interp::builtin;
    struct Case {
        std::string command;
        builtin kind;
        // What follows the one separator after echo: "echo. " leaves a single space. It is empty
        // for bare echo as well as for other commands, so kind has to tell them apart.
        std::string echo_text;
    } cases[] = {
        {"echo.", builtin::echo, ""},
        {"echo. ", builtin::echo, " "},
        {" echo CPU信息：", builtin::echo, "CPU信息："},
        {"ECHO x  ", builtin::echo, "x  "},
        {"echo.text", builtin::echo, "text"},
        {"echo", builtin::echo, ""},
        {"echoes", builtin::none, ""},
        {"pause", builtin::pause, ""},
        {"PAUSE ", builtin::pause, ""},
        {"cls", builtin::cls, ""},
        {"clsx", builtin::none, ""},
        {"adb shell", builtin::none, ""},
    };
    for (const Case& c : cases) {
        interp::classified got = interp::classify(c.command);
        EXPECT_EQ(got.kind, c.kind) << c.command;
        EXPECT_EQ(got.echo_text, c.echo_text) << c.command;
    }
}
