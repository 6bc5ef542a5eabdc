#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// The one place that knows which platform the suite runs on.
namespace frame::platform {

#ifdef _WIN32
inline constexpr char path_separator = '\\';
// Windows' interpreter expands %NAME% before it looks at carets (and Wine's even expands
// ^%NAME^%). Before each '%' goes "%%cd:~,": the first '%' names no variable and stays,
// "%cd:~,%" is an empty substring of %cd% (command extensions are on by default), and what
// an expansion yields is not expanded again, so a lone '%' remains and no name is read.
inline constexpr std::string_view escaped_percent = "%%cd:~,%";
#else
inline constexpr char path_separator = '/';
// The stand-in interpreter expands no variables: a caret is enough.
inline constexpr std::string_view escaped_percent = "^%";
#endif

// Runs a command line through the command interpreter and waits for it; returns its status.
int run_command_line(const std::string& line);

// A path given as narrow text (an argument, a literal) as the file system's path. On Windows
// narrow text is in the ANSI code page, which std::filesystem does not assume for std::string.
std::filesystem::path file_path(const std::string& narrow);

// Length in bytes of the narrow character at the start of text: 2 for a lead byte of the
// ANSI code page and a byte that can follow it on Windows, 1 everywhere else (no UTF-8 byte
// hides an ASCII byte). A lead byte before a byte that cannot be its trail is one character,
// so that it never takes the quote or separator after it.
std::size_t char_length(std::string_view text);

// Whether the command interpreter can hand every argument of the line whole to its tools.
bool line_fits(const std::string& line);

// Whether two components of a path name the same entry: on Windows regardless of case.
bool same_name(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace frame::platform
