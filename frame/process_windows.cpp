#include "frame/platform.hpp"

#include <cstdlib>
#include <windows.h>

#include "frame/characters.hpp"

// Running a line on Windows: the runtime's system(), that is cmd.exe, with the console's
// control events kept for the tool.
namespace frame::platform {

namespace {

// The console keeps Ctrl+C and Ctrl+Break for the tool that runs: the event reaches every
// process on the console, and without a handler it would end the program too. A routine,
// not SetConsoleCtrlHandler(NULL, TRUE), whose ignore flag the tools would inherit.
BOOL WINAPI keep_for_tool(DWORD event) {
    return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
}

}  // namespace

// The handler is installed before the first tool and kept: the event comes on a thread of its
// own, possibly after the tool has ended and system() has returned, so a handler removed after
// each tool could still let the event end the program.
int run_command_line(const std::string& line) {
    static const BOOL keeping = SetConsoleCtrlHandler(keep_for_tool, TRUE);
    (void)keeping;
    return std::system(line.c_str());
}

// The longest line cmd takes, in characters: it refuses a longer one, and Wine's can cut one or
// run a tool with an argument nobody typed. The line is counted as written, each '%' in its
// escaped form.
bool line_fits(const std::string& line) {
    constexpr std::size_t line_limit = 8191;
    return counted_characters(line, char_length) <= line_limit;
}

}  // namespace frame::platform
