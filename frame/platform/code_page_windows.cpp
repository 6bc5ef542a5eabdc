#include "frame/platform/code_page.hpp"

#include <cerrno>
#include <windows.h>

#include "frame/platform/code_page_windows.hpp"

// Narrow text on Windows is in the ANSI code page (936 for the suite's users).
namespace frame::platform {

std::wstring widened(std::string_view narrow) {
    if (narrow.empty()) return {};
    const int size = static_cast<int>(narrow.size());
    const int wide_size = MultiByteToWideChar(CP_ACP, 0, narrow.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(wide_size), L'\0');
    MultiByteToWideChar(CP_ACP, 0, narrow.data(), size, wide.data(), wide_size);
    return wide;
}

std::string narrowed(std::wstring_view wide) {
    if (wide.empty()) return {};
    const int size = static_cast<int>(wide.size());
    const int narrow_size = WideCharToMultiByte(CP_ACP, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(narrow_size), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), size, narrow.data(), narrow_size, nullptr, nullptr);
    return narrow;
}

std::size_t char_length(std::string_view text) {
    if (text.size() < 2 || !IsDBCSLeadByte(static_cast<unsigned char>(text[0]))) return 1;
    return MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text.data(), 2, nullptr, 0) == 1 ? 2 : 1;
}

namespace {

// The Windows error that says what an errno value of the C library says (the pairs that
// the C runtime maps the other way), for errors that the file-system library makes itself.
DWORD windows_error(std::error_code code) {
    if (code.category() == std::system_category()) return static_cast<DWORD>(code.value());
    if (code.category() != std::generic_category()) return ERROR_SUCCESS;
    switch (code.value()) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_DIRECTORY;
    case EACCES: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case ENOSPC: return ERROR_DISK_FULL;
    case EROFS: return ERROR_WRITE_PROTECT;
    case EBUSY: return ERROR_BUSY;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    default: return ERROR_SUCCESS;
    }
}

}  // namespace

// The message from the system's table, in the user's language, as Windows' own tools show it.
std::string error_message(std::error_code code) {
    std::wstring message;
    if (DWORD error = windows_error(code); error != ERROR_SUCCESS) {
        wchar_t* text = nullptr;
        const DWORD flags =
            FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
        const DWORD size =
            FormatMessageW(flags, nullptr, error, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
        if (size > 0) message.assign(text, size);
        LocalFree(text);
    }
    if (message.empty()) message = widened(code.message());
    while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' || message.back() == L' '))
        message.pop_back();
    return narrowed(message);
}

}  // namespace frame::platform
