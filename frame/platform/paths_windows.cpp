#include "frame/platform/paths.hpp"

#include <windows.h>

#include "frame/platform/code_page_windows.hpp"
#include "frame/platform/paths_windows.hpp"

// Paths on Windows: narrow text in the ANSI code page, names compared regardless of case.
namespace frame::platform {

std::wstring module_folder() {
    std::wstring path(MAX_PATH, L'\0');
    DWORD length = 0;
    while ((length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()))) ==
           path.size())
        path.resize(path.size() * 2);
    path.resize(length);
    const std::size_t separator = path.find_last_of(L"\\/");
    if (separator == std::wstring::npos) return {};
    // A drive's root keeps its backslash ("C:\").
    path.resize(separator == 2 && path[1] == L':' ? separator + 1 : separator);
    return path;
}

std::filesystem::path file_path(const std::string& narrow) {
    if (narrow.empty()) return {};
    return std::filesystem::path(widened(narrow));
}

bool same_name(const std::filesystem::path& a, const std::filesystem::path& b) {
    return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

std::string program_folder() { return narrowed(module_folder()); }

}  // namespace frame::platform
