#include "frame/platform.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <windows.h>

// The small platform services on Windows: console text as UTF-16, the system's messages,
// paths and characters of the ANSI code page.
namespace frame::platform {

namespace {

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

// One standard stream. Text for a console is held here until the flush, as the C runtime
// holds a file's, and written in one piece with the runtime's "\r\n" line ends.
struct text_stream {
    HANDLE console = nullptr;  // null for a file or a pipe, which the C runtime writes
    std::string held;

    explicit text_stream(DWORD which) {
        HANDLE handle = GetStdHandle(which);
        DWORD mode = 0;
        if (handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode)) console = handle;
    }

    void flush() {
        if (held.empty()) return;
        std::wstring wide;
        for (wchar_t c : widened(held)) {
            if (c == L'\n') wide += L'\r';
            wide += c;
        }
        held.clear();
        DWORD written = 0;
        WriteConsoleW(console, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    }

    // What is left at the end goes out, as the runtime flushes its streams at exit.
    ~text_stream() {
        if (console) flush();
    }
};

text_stream& stream_of(stream to) {
    static text_stream out(STD_OUTPUT_HANDLE), err(STD_ERROR_HANDLE);
    return to == stream::out ? out : err;
}

std::FILE* file_of(stream to) { return to == stream::out ? stdout : stderr; }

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

// The folder of the running program's file, without a trailing separator.
std::wstring module_folder() {
    std::wstring path(MAX_PATH, L'\0');
    DWORD length = 0;
    while ((length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()))) == path.size())
        path.resize(path.size() * 2);
    path.resize(length);
    const std::size_t separator = path.find_last_of(L"\\/");
    if (separator == std::wstring::npos) return {};
    // A drive's root keeps its backslash ("C:\").
    path.resize(separator == 2 && path[1] == L':' ? separator + 1 : separator);
    return path;
}

// A PATH entry as a folder: quotes and a trailing separator do not make it another one.
std::wstring as_folder(std::wstring entry) {
    std::erase(entry, L'"');
    while (entry.size() > 1 && (entry.back() == L'\\' || entry.back() == L'/') && entry[entry.size() - 2] != L':')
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
        if (!entry.empty() && CompareStringOrdinal(entry.c_str(), -1, own.c_str(), -1, TRUE) == CSTR_EQUAL) return;
        start = end + 1;
    }
    if (!path.empty() && path.back() != L';') path += L';';
    path += folder.find(L';') == std::wstring::npos ? folder : L'"' + folder + L'"';
    _wputenv_s(L"PATH", path.c_str());
}

}  // namespace

void write_text(stream to, std::string_view text) {
    text_stream& s = stream_of(to);
    if (s.console)
        s.held.append(text);
    else
        std::fwrite(text.data(), 1, text.size(), file_of(to));
}

void flush_text(stream to) {
    text_stream& s = stream_of(to);
    if (s.console)
        s.flush();
    else
        std::fflush(file_of(to));
}

// The message from the system's table, in the user's language, as Windows' own tools show it.
std::string error_message(std::error_code code) {
    std::wstring message;
    if (DWORD error = windows_error(code); error != ERROR_SUCCESS) {
        wchar_t* text = nullptr;
        const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                            FORMAT_MESSAGE_IGNORE_INSERTS;
        const DWORD size = FormatMessageW(flags, nullptr, error, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
        if (size > 0) message.assign(text, size);
        LocalFree(text);
    }
    if (message.empty()) message = widened(code.message());
    while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' || message.back() == L' '))
        message.pop_back();
    return narrowed(message);
}

std::filesystem::path file_path(const std::string& narrow) {
    if (narrow.empty()) return {};
    return std::filesystem::path(widened(narrow));
}

std::size_t char_length(std::string_view text) {
    if (text.size() < 2 || !IsDBCSLeadByte(static_cast<unsigned char>(text[0]))) return 1;
    return MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text.data(), 2, nullptr, 0) == 1 ? 2 : 1;
}

bool same_name(const std::filesystem::path& a, const std::filesystem::path& b) {
    return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

std::string manual_hint(std::string_view) { return "完整说明: 程序旁的 README.txt"; }

void prepare_process() { search_program_folder_last(); }

std::string program_folder() { return narrowed(module_folder()); }

namespace {

// A console closed, or the user logging off or the system shutting down, as POSIX numbers a
// hang-up.
constexpr LONG console_gone = 1;
volatile LONG holding = 0, noted = 0;
HANDLE released = nullptr;

// On the thread the console's event comes on: the system ends the process once the handlers
// have returned (or after a few seconds), so while the files are set aside this one returns
// only once the signing has put them back.
BOOL WINAPI put_back_before_the_end(DWORD event) {
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || !holding) return FALSE;
    InterlockedExchange(&noted, console_gone);
    WaitForSingleObject(released, INFINITE);
    return FALSE;
}

}  // namespace

void hold_signals() {
    if (!released) {
        released = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        SetConsoleCtrlHandler(put_back_before_the_end, TRUE);
    }
    ResetEvent(released);
    InterlockedExchange(&holding, 1);
}

int held_signal() { return static_cast<int>(noted); }

int release_signals() {
    InterlockedExchange(&holding, 0);
    const int signal_number = static_cast<int>(InterlockedExchange(&noted, 0));
    if (released) SetEvent(released);
    return signal_number;
}

void end_by_signal(int signal_number) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(128 + signal_number);
}

namespace {

// What the path names, asked through a handle opened only for that (no right to read it is
// needed, nor kept from anyone): its volume's serial number and its file index, and whether
// it is a folder. Empty, with the system's error, when it cannot be opened.
std::optional<file_identity> ask(const std::filesystem::path& path, bool& folder, DWORD& error) {
    HANDLE handle = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = GetLastError();
        return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    GetFileInformationByHandle(handle, &info);
    CloseHandle(handle);
    folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return file_identity{info.dwVolumeSerialNumber,
                         static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow};
}

}  // namespace

// As the system reads a name: the part before the first dot or colon, trailing blanks dropped,
// in any folder. A path in the device namespace (\\.\pipe\x) is a device whatever its name.
std::string special_file_kind(const std::string& path) {
    if (path.starts_with("\\\\.\\") || path.starts_with("//./")) return "设备";
    std::size_t start = 0;
    for (std::size_t i = 0; i < path.size(); i += char_length(std::string_view(path).substr(i)))
        if (path[i] == '\\' || path[i] == '/' || (i == 1 && path[i] == ':')) start = i + 1;
    std::string name = path.substr(start, path.find_first_of(".:", start) - start);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    for (char& c : name)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    const bool numbered = name.size() == 4 && (name.starts_with("COM") || name.starts_with("LPT")) &&
                          name[3] >= '1' && name[3] <= '9';
    if (numbered || name == "NUL" || name == "CON" || name == "PRN" || name == "AUX") return "设备名";
    return {};
}

std::optional<file_identity> identity_of(const std::filesystem::path& path) {
    bool folder = false;
    DWORD error = 0;
    return ask(path, folder, error);
}

// A mutex named for the folder's identity, so that every spelling of it (case, 8.3 names, a
// second drive letter, links) meets in one. The handle is not inherited and is closed, the
// mutex abandoned, when the process ends.
lock_opening open_folder_lock(const std::string& path, folder_lock& lock, std::string& why) {
    bool folder = false;
    DWORD error = 0;
    const std::optional<file_identity> found = ask(file_path(path), folder, error);
    if (!found) {
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return lock_opening::absent;
        why = error_message(std::error_code(static_cast<int>(error), std::system_category()));
        return lock_opening::refused;
    }
    if (!folder) return lock_opening::absent;
    const file_identity id = *found;
    wchar_t name[80];
    swprintf(name, 80, L"Local\\android-console-suite-%08llx-%016llx", static_cast<unsigned long long>(id.volume),
             static_cast<unsigned long long>(id.index));
    HANDLE mutex = CreateMutexW(nullptr, FALSE, name);
    if (!mutex) {
        why = error_message(std::error_code(static_cast<int>(GetLastError()), std::system_category()));
        return lock_opening::refused;
    }
    lock = {id, reinterpret_cast<std::intptr_t>(mutex)};
    return lock_opening::opened;
}

bool take_folder_lock(const folder_lock& lock, bool wait) {
    const DWORD result = WaitForSingleObject(reinterpret_cast<HANDLE>(lock.handle), wait ? INFINITE : 0);
    return result != WAIT_TIMEOUT;
}

void let_go_folder_lock(const folder_lock& lock) { ReleaseMutex(reinterpret_cast<HANDLE>(lock.handle)); }

void close_folder_lock(const folder_lock& lock) { CloseHandle(reinterpret_cast<HANDLE>(lock.handle)); }

}  // namespace frame::platform
