#include "platform.hpp"

#include <cstdlib>
#include <windows.h>

namespace frame::platform {

int run_command_line(const std::string& line) { return std::system(line.c_str()); }

std::size_t char_length(unsigned char first_byte) {
    return IsDBCSLeadByte(first_byte) ? 2 : 1;
}

}  // namespace frame::platform
