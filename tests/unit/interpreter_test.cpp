#include <gtest/gtest.h>

#include "interpreter.hpp"

namespace interp = frame::interpreter;
using strings = std::vector<std::string>;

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

TEST(SplitCommands, RefusesWhatTheSuiteDoesNotSpeak) {
    for (std::string line : {"a | b", "a > f", "a < f", "(a)", "a && b", "a & b)"})
        EXPECT_THROW(interp::split_commands(line), interp::syntax_error) << line;
}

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

TEST(LineFits, KernelLimitsOnWhatTheToolReceives) {
    auto find = [](const std::string& name) { return name == "missing" ? std::string() : "/t/" + name; };
    auto head = [](const std::string& file) { return file == "/t/script" ? std::string("#!/bin/sh\n") : "\x7f" "ELF"; };
    const interp::exec_limits per_argument{10, 100000, 0};
    // Each argument with its terminating zero against per_argument, as the tool receives it.
    EXPECT_TRUE(interp::line_fits("adb 123456789", per_argument, find, head));
    EXPECT_FALSE(interp::line_fits("adb 1234567890", per_argument, find, head));
    EXPECT_TRUE(interp::line_fits("adb \"1234 6789\"", per_argument, find, head));
    EXPECT_FALSE(interp::line_fits("echo.&adb 1234567890", per_argument, find, head));
    // Builtins and programs that are not found start nothing.
    EXPECT_TRUE(interp::line_fits("echo 1234567890", per_argument, find, head));
    EXPECT_TRUE(interp::line_fits("missing 1234567890", per_argument, find, head));
    // File name, strings with their zeros and a pointer each, and the environment:
    // "/t/adb" 7, "adb" 4 + 8, 21 a's 22 + 8, environment 50: exactly 99.
    const interp::exec_limits total{1000, 99, 50};
    EXPECT_TRUE(interp::line_fits("adb " + std::string(21, 'a'), total, find, head));
    EXPECT_FALSE(interp::line_fits("adb " + std::string(22, 'a'), total, find, head));
    // A script: "/t/script" 10, then "/bin/sh" 8 + 8 and "/t/script" 10 + 8 in place of
    // "script", 21 a's 22 + 8, environment 50: exactly 124.
    const interp::exec_limits script_total{1000, 124, 50};
    EXPECT_TRUE(interp::line_fits("script " + std::string(21, 'a'), script_total, find, head));
    EXPECT_FALSE(interp::line_fits("script " + std::string(22, 'a'), script_total, find, head));
}

TEST(ScriptInterpreter, WhatTheKernelReadsOfAHashBangLine) {
    const struct {
        std::string head;
        std::vector<std::string> words;
    } cases[] = {
        {"#!/bin/sh\necho hi\n", {"/bin/sh"}},
        {"#!/bin/sh", {"/bin/sh"}},
        {"#! /usr/bin/env  python3 \n", {"/usr/bin/env", "python3"}},
        {"#!/bin/sh -e -x\t\n", {"/bin/sh", "-e -x"}},  // the rest of the line is one argument
        {"#!\n/bin/sh\n", {}},
        {"\x7f" "ELF\x02\x01", {}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(interp::script_interpreter(c.head), c.words) << c.head;
}
