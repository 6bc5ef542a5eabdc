#include "frame/files.hpp"

#include <filesystem>
#include <algorithm>
#include <optional>
#include <set>

#include "frame/platform.hpp"

namespace fs = std::filesystem;
using frame::platform::file_path;

namespace frame {

namespace {

// Errors that only say the path is not there.
bool says_absent(std::error_code ec) {
    return ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory ||
           ec == std::errc::filename_too_long;
}

// The absolute path with links, "." and ".." resolved as far as it exists.
std::optional<fs::path> resolved(const std::string& path) {
    std::error_code ec;
    fs::path full = fs::absolute(file_path(path), ec);
    if (!ec) full = fs::weakly_canonical(full, ec);
    if (ec) return std::nullopt;
    return full.lexically_normal();
}

// Whether every component of folder, in order, matches the start of path.
bool begins_with(const fs::path& path, const fs::path& folder) {
    auto p = path.begin();
    for (const fs::path& part : folder) {
        if (part.empty()) continue;  // a trailing separator
        if (p == path.end() || !platform::same_name(*p, part)) return false;
        ++p;
    }
    return true;
}

}  // namespace

file_system_error::file_system_error(std::string_view operation, std::string_view path,
                                     std::error_code code)
    : std::runtime_error("文件系统错误: " + std::string(operation) + " \"" + std::string(path) +
                         "\": " + platform::error_message(code)) {}

file_system_error::file_system_error(std::string_view operation, std::string_view path,
                                     std::string_view second_path, std::error_code code)
    : std::runtime_error("文件系统错误: " + std::string(operation) + " \"" + std::string(path) + "\" \"" +
                         std::string(second_path) + "\": " + platform::error_message(code)) {}

file_system_error::file_system_error(const file_system_error& error, std::string_view note)
    : std::runtime_error(error.what() + std::string(note)) {}

bool path_exists(const std::string& path) {
    std::error_code ec;
    bool found = fs::exists(file_path(path), ec);
    if (ec && !says_absent(ec)) throw file_system_error("exists", path, ec);
    return found;
}

void remove_file(const std::string& path) {
    std::error_code ec;
    fs::remove(file_path(path), ec);
    if (ec && !says_absent(ec)) throw file_system_error("remove", path, ec);
}

void create_folder(const std::string& path) {
    std::error_code ec;
    fs::create_directories(file_path(path), ec);
    if (ec) throw file_system_error("create_directories", path, ec);
}

void remove_tree(const std::string& path) {
    std::error_code ec;
    fs::remove_all(file_path(path), ec);
    if (ec) throw file_system_error("remove_all", path, ec);
}

bool entry_exists(const std::string& path) {
    std::error_code ec;
    bool found = fs::exists(fs::symlink_status(file_path(path), ec));
    if (ec && !says_absent(ec)) throw file_system_error("exists", path, ec);
    return found;
}

bool is_folder(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(file_path(path), ec);
}

bool is_folder_entry(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(fs::symlink_status(file_path(path), ec));
}

void rename_entry(const std::string& from, const std::string& to) {
    std::error_code ec;
    fs::rename(file_path(from), file_path(to), ec);
    if (ec) throw file_system_error("rename", from, to, ec);
}

bool lies_inside(const std::string& path, const std::string& folder) {
    const std::optional<fs::path> p = resolved(path), f = resolved(folder);
    if (!p || !f) return true;
    if (begins_with(*p, *f)) return true;
    // A link that resolving did not see through (Windows' own links): the folder itself
    // somewhere up the path.
    std::error_code ec;
    for (fs::path at = *p; at.has_relative_path(); at = at.parent_path())
        if (fs::equivalent(at, *f, ec)) return true;
    return false;
}

bool same_file(const std::string& a, const std::string& b) {
    std::error_code ec;
    if (fs::equivalent(file_path(a), file_path(b), ec)) return true;
    const std::optional<fs::path> pa = resolved(a), pb = resolved(b);
    return pa && pb && begins_with(*pa, *pb) && begins_with(*pb, *pa);
}

void lock_folders(const std::vector<std::string>& folders, const std::function<void()>& on_wait) {
    static std::set<fs::path> held;
    std::vector<fs::path> full;
    for (const std::string& folder : folders)
        if (const std::optional<fs::path> path = resolved(folder)) full.push_back(platform::lock_key(*path));
    std::sort(full.begin(), full.end());
    bool waited = false;
    for (const fs::path& path : full) {
        if (held.count(path)) continue;
        if (!platform::lock_folder(path, false)) {
            if (!waited) on_wait();
            waited = true;
            platform::lock_folder(path, true);
        }
        held.insert(path);
    }
}

}  // namespace frame
