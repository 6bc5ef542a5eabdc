#pragma once

#include <string>
#include <string_view>

// The program's process, and the command lines it runs through the command interpreter.
namespace frame::platform {

#ifdef _WIN32
// Windows' interpreter expands %NAME% before it looks at carets (and Wine's even expands
// ^%NAME^%). Before each '%' goes "%%cd:~,": the first '%' names no variable and stays,
// "%cd:~,%" is an empty substring of %cd% (command extensions are on by default), and what
// an expansion yields is not expanded again, so a lone '%' remains and no name is read.
inline constexpr std::string_view escaped_percent = "%%cd:~,%";
#else
// The stand-in interpreter expands no variables: a caret is enough.
inline constexpr std::string_view escaped_percent = "^%";
#endif

// At the start of every program. On POSIX a tool's status is always read (SIGCHLD as the
// system sets it, whatever the caller ignored) and a write to a closed pipe fails instead of
// ending the program (SIGPIPE ignored; the tools get it back). On Windows the program's own
// folder goes at the end of PATH for the tools, unless PATH names it already, so that tools
// kept beside the programs are found from any folder (on POSIX tools come from PATH alone).
void prepare_process();

// Runs a command line through the command interpreter and waits for it; returns its status.
// Ctrl+C and Ctrl+Break while it runs end the tool, not the program; on POSIX the terminal
// mode of standard input is as before each tool when the next step comes.
int run_command_line(const std::string& line);

// Whether the command interpreter can hand every argument of the line whole to its tools.
bool line_fits(const std::string& line);

}  // namespace frame::platform
