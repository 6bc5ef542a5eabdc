#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/exec_limits.hpp"

using strings = std::vector<std::string>;

TEST(LineFits, KernelLimitsOnWhatTheToolReceives) {
    auto find = [](const std::string& name) { return name == "missing" ? std::string() : "/t/" + name; };
    auto head = [](const std::string& file) {
        return file == "/t/script" ? std::string("#!/bin/sh\n")
                                   : "\x7f"
                                     "ELF";
    };
    const frame::exec_limits per_argument{10, 100000, 0};
    // Each argument with its terminating zero against per_argument, as the tool receives it.
    EXPECT_TRUE(frame::fits_exec_limits("adb 123456789", per_argument, find, head));
    EXPECT_FALSE(frame::fits_exec_limits("adb 1234567890", per_argument, find, head));
    EXPECT_TRUE(frame::fits_exec_limits("adb \"1234 6789\"", per_argument, find, head));
    EXPECT_FALSE(frame::fits_exec_limits("echo.&adb 1234567890", per_argument, find, head));
    // Builtins and programs that are not found start nothing.
    EXPECT_TRUE(frame::fits_exec_limits("echo 1234567890", per_argument, find, head));
    EXPECT_TRUE(frame::fits_exec_limits("missing 1234567890", per_argument, find, head));
    // File name, strings with their zeros and a pointer each, and the environment:
    // "/t/adb" 7, "adb" 4 + 8, 21 a's 22 + 8, environment 50: exactly 99.
    const frame::exec_limits total{1000, 99, 50};
    EXPECT_TRUE(frame::fits_exec_limits("adb " + std::string(21, 'a'), total, find, head));
    EXPECT_FALSE(frame::fits_exec_limits("adb " + std::string(22, 'a'), total, find, head));
    // A script: "/t/script" 10, then "/bin/sh" 8 + 8 and "/t/script" 10 + 8 in place of
    // "script", 21 a's 22 + 8, environment 50: exactly 124.
    const frame::exec_limits script_total{1000, 124, 50};
    EXPECT_TRUE(frame::fits_exec_limits("script " + std::string(21, 'a'), script_total, find, head));
    EXPECT_FALSE(frame::fits_exec_limits("script " + std::string(22, 'a'), script_total, find, head));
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
        {"\x7f"
         "ELF\x02\x01",
         {}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(frame::script_interpreter(c.head), c.words) << c.head;
}
