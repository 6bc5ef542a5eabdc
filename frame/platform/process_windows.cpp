#include "frame/platform/process.hpp"

#include <cstdlib>
#include <windows.h>

#include "frame/characters.hpp"
#include "frame/platform/code_page.hpp"
#include "frame/platform/paths_windows.hpp"

// The process on Windows: its own folder on PATH for the tools, and each line run by the
// runtime's system(), that is cmd.exe, with the console's control events kept for the tool.
namespace frame::platform {

namespace {

// The console keeps Ctrl+C and Ctrl+Break for the tool that runs: the event reaches every
// process on the console, and without a handler it would end the program too. A routine,
// not SetConsoleCtrlHandler(NULL, TRUE), whose ignore flag the tools would inherit.
BOOL WINAPI keep_for_tool(DWORD event) { return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT; }

// A PATH entry as a folder: quotes and a trailing separator do not make it another one.
std::wstring as_folder(std::wstring entry) {
    std::erase(entry, L'"');
    while (entry.size() > 1 && (entry.back() == L'\\' || entry.back() == L'/') &&
           entry[entry.size() - 2] != L':')
        entry.pop_back();
    return entry;
}

// _wputenv_s changes the C runtime's copy and the process's environment, which system()
// hands to cmd and so to the tools.
void search_program_folder_last() {
    const std::wstring folder = module_folder();
    if (folder.empty()) return;
    const std::wstring own = as_folder(folder);
    std::wstring path;
    if (const wchar_t* value = _wgetenv(L"PATH")) path = value;
    for (std::size_t start = 0; start <= path.size();) {
        std::size_t end = path.find(L';', start);
        if (end == std::wstring::npos) end = path.size();
        const std::wstring entry = as_folder(path.substr(start, end - start));
        if (!entry.empty() && CompareStringOrdinal(entry.c_str(), -1, own.c_str(), -1, TRUE) == CSTR_EQUAL)
            return;
        start = end + 1;
    }
    if (!path.empty() && path.back() != L';') path += L';';
    path += folder.find(L';') == std::wstring::npos ? folder : L'"' + folder + L'"';
    _wputenv_s(L"PATH", path.c_str());
}

}  // namespace

void prepare_process() { search_program_folder_last(); }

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
