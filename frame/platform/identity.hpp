#pragma once

#include <compare>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

// What a path names on this platform: the identity of a file or folder, and the special files
// that no tool may write over.
namespace frame::platform {

// What a file or folder is, whatever path names it: on POSIX its device and inode number, on
// Windows its volume's serial number and its file index.
struct file_identity {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    auto operator<=>(const file_identity&) const = default;
};

// The identity of what the path names, links followed; empty when nothing can be found there.
std::optional<file_identity> identity_of(const std::filesystem::path& path);

// What the path names where that is no file that a tool may write over, in a few words
// ("命名管道"): on POSIX a character or block device, a FIFO or a socket, links followed; on
// Windows a device the system knows by name (NUL, CON, COM1, ... in any case, in any folder,
// with any extension). Empty for a file, a folder, a link to one and nothing.
std::string special_file_kind(const std::string& path);

}  // namespace frame::platform
