#pragma once

#include <string>
#include <string_view>

// Console text on this platform, and the help a user asks for at the console.
namespace frame::platform {

enum class stream { out, err };

// All console text goes through these two: text is held until the flush. A Windows console
// gets it as UTF-16 converted from the ANSI code page (the C runtime's write path shows code
// page 936 bytes as Latin-1 under Wine, and wrongly on any console set to another code page);
// a file or a pipe gets the C runtime's bytes.
void write_text(stream to, std::string_view text);
void flush_text(stream to);

#ifdef _WIN32
// What Windows users type for a program's help, besides --help.
inline constexpr std::string_view help_switch = "/?";
#else
inline constexpr std::string_view help_switch = "--help";
#endif

// Where a program's full description is: its man page, or the read-me beside the programs.
std::string manual_hint(std::string_view program);

}  // namespace frame::platform
