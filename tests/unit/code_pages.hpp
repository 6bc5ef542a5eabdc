#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "interpreter.hpp"

// Character widths of the two code pages the suite runs in, and what a tool receives from a
// line, shared by the unit tests.
namespace test_support {

inline std::size_t single_bytes(unsigned char) { return 1; }

// Code page 936: a lead byte 0x81..0xFE takes the next byte with it.
inline std::size_t cp936(unsigned char b) { return (b >= 0x81 && b <= 0xFE) ? 2 : 1; }

// The argument vector of a line that must hold exactly one command; otherwise a vector that
// says how many commands it held, so that a comparison with the expected vector fails.
inline std::vector<std::string> arguments_of_line(const std::string& line) {
    std::vector<std::string> commands = frame::interpreter::split_commands(line);
    if (commands.size() != 1) return {"<" + std::to_string(commands.size()) + " commands>"};
    return frame::interpreter::parse_arguments(commands[0]);
}

}  // namespace test_support
