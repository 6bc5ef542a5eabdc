#include "platform.hpp"

#include <cstdlib>
#include <windows.h>

#include "quoting.hpp"

namespace frame::platform {

namespace {

// Ctrl+C and Ctrl+Break reach every program on the console: the tool ends, this program
// carries on and finishes its steps, as POSIX system() has it.
BOOL WINAPI carry_on(DWORD event) { return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT; }

}  // namespace

int run_command_line(const std::string& line) {
    SetConsoleCtrlHandler(carry_on, TRUE);
    const int status = std::system(line.c_str());
    SetConsoleCtrlHandler(carry_on, FALSE);
    return status;
}

std::filesystem::path file_path(const std::string& narrow) {
    if (narrow.empty()) return {};
    const int size = static_cast<int>(narrow.size());
    const int wide_size = MultiByteToWideChar(CP_ACP, 0, narrow.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(wide_size), L'\0');
    MultiByteToWideChar(CP_ACP, 0, narrow.data(), size, wide.data(), wide_size);
    return std::filesystem::path(wide);
}

std::size_t char_length(std::string_view text) {
    if (text.size() < 2 || !IsDBCSLeadByte(static_cast<unsigned char>(text[0]))) return 1;
    return MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text.data(), 2, nullptr, 0) == 1 ? 2 : 1;
}

// cmd refuses a longer line, and Wine's can cut one or run a tool with an argument nobody
// typed. The line is counted as written, each '%' in its escaped form.
bool line_fits(const std::string& line) {
    return counted_characters(line, char_length) <= windows_line_limit;
}

bool same_name(const std::filesystem::path& a, const std::filesystem::path& b) {
    return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

}  // namespace frame::platform
