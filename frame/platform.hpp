#pragma once

#include <string>

// The one place that knows which platform the suite runs on.
namespace frame::platform {

#ifdef _WIN32
inline constexpr char path_separator = '\\';
#else
inline constexpr char path_separator = '/';
#endif

// Runs a command line through the command interpreter and waits for it; returns its status.
int run_command_line(const std::string& line);

// Length in bytes of the narrow character that starts with this byte: 2 for a lead byte
// of the ANSI code page on Windows, 1 everywhere else (no UTF-8 byte hides an ASCII byte).
std::size_t char_length(unsigned char first_byte);

}  // namespace frame::platform
