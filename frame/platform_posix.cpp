#include "interpreter.hpp"
#include "platform.hpp"

namespace frame::platform {

int run_command_line(const std::string& line) { return interpreter::run_line(line); }

std::filesystem::path file_path(const std::string& narrow) { return narrow; }

std::size_t char_length(unsigned char) { return 1; }

}  // namespace frame::platform
