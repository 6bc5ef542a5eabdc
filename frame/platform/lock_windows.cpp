#include "frame/platform/lock.hpp"

#include <cwchar>

#include "frame/platform/code_page.hpp"
#include "frame/platform/identity_windows.hpp"
#include "frame/platform/paths.hpp"

namespace frame::platform {

// A mutex named for the folder's identity, so that every spelling of it (case, 8.3 names, a
// second drive letter, links) meets in one. The handle is not inherited and is closed, the
// mutex abandoned, when the process ends.
lock_opening open_folder_lock(const std::string& path, folder_lock& lock, std::string& why) {
    bool folder = false;
    DWORD error = 0;
    const std::optional<file_identity> found = ask_identity(file_path(path), folder, error);
    if (!found) {
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return lock_opening::absent;
        why = error_message(std::error_code(static_cast<int>(error), std::system_category()));
        return lock_opening::refused;
    }
    if (!folder) return lock_opening::absent;
    const file_identity id = *found;
    wchar_t name[80];
    swprintf(name, 80, L"Local\\android-console-suite-%08llx-%016llx",
             static_cast<unsigned long long>(id.volume), static_cast<unsigned long long>(id.index));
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
