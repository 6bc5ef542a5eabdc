#pragma once

#include <cstdint>
#include <string>

#include "frame/platform/identity.hpp"

// The operating system's exclusive lock of one folder; the protocol over several is
// frame/lock.hpp's.
namespace frame::platform {

// Taken for this process and never inherited by the tools: on POSIX flock on the open folder,
// or where the folder cannot be opened for reading, on a file named for its identity in the
// account's one lock place; on Windows a named mutex for its identity. Released when the
// process ends.
struct folder_lock {
    file_identity id;
    std::intptr_t handle = -1;
};
enum class lock_opening { opened, absent, refused };
// Opens the lock of the folder at path (as given, relative to the current directory). absent
// when no folder is there; refused, with the reason in why, when it cannot be locked.
lock_opening open_folder_lock(const std::string& path, folder_lock& lock, std::string& why);
// Without wait, false when another process holds it.
bool take_folder_lock(const folder_lock& lock, bool wait);
void let_go_folder_lock(const folder_lock& lock);
void close_folder_lock(const folder_lock& lock);

}  // namespace frame::platform
