#include "platform.hpp"

#include <cstdlib>
#include <windows.h>

namespace frame::platform {

int run_command_line(const std::string& line) { return std::system(line.c_str()); }

std::filesystem::path file_path(const std::string& narrow) {
    if (narrow.empty()) return {};
    const int size = static_cast<int>(narrow.size());
    const int wide_size = MultiByteToWideChar(CP_ACP, 0, narrow.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(wide_size), L'\0');
    MultiByteToWideChar(CP_ACP, 0, narrow.data(), size, wide.data(), wide_size);
    return std::filesystem::path(wide);
}

std::size_t char_length(unsigned char first_byte) {
    return IsDBCSLeadByte(first_byte) ? 2 : 1;
}

}  // namespace frame::platform
