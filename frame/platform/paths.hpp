#pragma once

#include <filesystem>
#include <string>

// Paths on this platform: how they are written and compared, and where the program lives.
namespace frame::platform {

#ifdef _WIN32
inline constexpr char path_separator = '\\';
// A file that the current directory lacks is looked for next beside the running program, so
// that a package dropped onto a program in Explorer is signed.
inline constexpr bool files_beside_program = true;
#else
inline constexpr char path_separator = '/';
// Elsewhere the installation's own places come next (the system's jar, the prefix's key).
inline constexpr bool files_beside_program = false;
#endif

// A path given as narrow text (an argument, a literal) as the file system's path. On Windows
// narrow text is in the ANSI code page, which std::filesystem does not assume for std::string.
std::filesystem::path file_path(const std::string& narrow);

// Whether two components of a path name the same entry: on Windows regardless of case.
bool same_name(const std::filesystem::path& a, const std::filesystem::path& b);

// The folder that holds the running program, as narrow text, without a trailing separator
// unless it is a root; empty when the system does not say.
std::string program_folder();

}  // namespace frame::platform
