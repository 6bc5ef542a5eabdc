#pragma once

#include <string>
#include <vector>

#include "frame/interpreter_syntax.hpp"

namespace test_support {

// What a tool receives from a line that must hold exactly one command; otherwise a vector
// that says how many commands it held, so that a comparison with the expected vector fails.
inline std::vector<std::string> arguments_of_line(const std::string& line) {
    std::vector<std::string> commands = frame::interpreter_syntax::split_commands(line);
    if (commands.size() != 1) return {"<" + std::to_string(commands.size()) + " commands>"};
    return frame::interpreter_syntax::parse_arguments(commands[0]);
}

}  // namespace test_support
