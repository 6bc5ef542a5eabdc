#include "frame/files.hpp"

#include <filesystem>
#include <algorithm>
#include <optional>
#include <set>

#include "frame/platform/code_page.hpp"
#include "frame/platform/identity.hpp"
#include "frame/platform/lock.hpp"
#include "frame/platform/paths.hpp"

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

std::string special_file_kind(const std::string& path) { return platform::special_file_kind(path); }

void rename_entry(const std::string& from, const std::string& to) {
    std::error_code ec;
    fs::rename(file_path(from), file_path(to), ec);
    if (ec) throw file_system_error("rename", from, to, ec);
}

namespace {

// Whether path lies inside folder, decided by identities where the path as written leads
// straight there: every entry on its way is there and none is a link, so that the system's own
// walk of it is the lexical one. Empty where that is not so. The ancestors of the place a
// relative path starts from are not looked at: the signing asks only about align.
std::optional<bool> lies_inside_as_written(const std::string& path, const std::string& folder) {
    const std::optional<platform::file_identity> inside = platform::identity_of(file_path(folder));
    if (!inside) return std::nullopt;
    const fs::path written = file_path(path);
    fs::path at = written.root_path();
    for (const fs::path& part : written.relative_path()) {
        at /= part;
        std::error_code ec;
        const fs::file_status status = fs::symlink_status(at, ec);
        if (ec || !fs::exists(status) || fs::is_symlink(status)) return std::nullopt;
    }
    const fs::path normal = written.lexically_normal();
    at = normal.root_path();
    if (normal.empty()) return std::nullopt;
    if (at.empty() && *normal.begin() != ".." && platform::identity_of(fs::path(".")) == inside) return true;
    for (const fs::path& part : normal.relative_path()) {
        if (part.empty()) continue;
        at /= part;
        if (platform::identity_of(at) == inside) return true;
    }
    return false;
}

}  // namespace

bool lies_inside(const std::string& path, const std::string& folder) {
    if (const std::optional<bool> inside = lies_inside_as_written(path, folder)) return *inside;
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

// Where one of them is there, the system tells; where neither is, one name in one folder is
// one file. Only where a folder is not there either are the paths resolved.
bool same_file(const std::string& a, const std::string& b) {
    std::error_code ec;
    const fs::path path_a = file_path(a), path_b = file_path(b);
    if (fs::equivalent(path_a, path_b, ec)) return true;
    if (!ec) return false;
    const fs::path name_a = path_a.filename(), name_b = path_b.filename();
    const auto folder_of = [](const fs::path& p) { return p.has_parent_path() ? p.parent_path() : fs::path("."); };
    if (!name_a.empty() && name_a != "." && name_a != ".." && !name_b.empty() && name_b != "." && name_b != "..") {
        const std::optional<platform::file_identity> in_a = platform::identity_of(folder_of(path_a));
        const std::optional<platform::file_identity> in_b = platform::identity_of(folder_of(path_b));
        if (in_a && in_b) return *in_a == *in_b && platform::same_name(name_a, name_b);
    }
    const std::optional<fs::path> pa = resolved(a), pb = resolved(b);
    return pa && pb && begins_with(*pa, *pb) && begins_with(*pb, *pa);
}

namespace {

// A lock this process holds, and the path it was opened by.
struct held_lock {
    platform::folder_lock lock;
    std::string path;
};

// The locks this process holds, in the one order, by identity.
std::vector<held_lock> held;
bool waited = false;
std::set<std::string> told;  // the folders said to go without a lock

bool holds(const std::vector<held_lock>& locks, const platform::file_identity& id) {
    return std::any_of(locks.begin(), locks.end(), [&](const held_lock& l) { return l.lock.id == id; });
}

// Opens the locks of these folders that this process does not hold yet, each once.
void open_locks(const std::vector<std::string>& folders, const folder_lock_calls& calls, std::vector<held_lock>& fresh) {
    for (const std::string& folder : folders) {
        platform::folder_lock lock;
        std::string why;
        switch (platform::open_folder_lock(folder, lock, why)) {
        case platform::lock_opening::opened:
            if (holds(held, lock.id) || holds(fresh, lock.id))
                platform::close_folder_lock(lock);
            else
                fresh.push_back({lock, folder});
            break;
        case platform::lock_opening::absent: break;
        case platform::lock_opening::refused:
            if (told.insert(folder).second) calls.on_unlockable(folder, why);
            break;
        }
    }
}

// Takes the fresh locks, the held ones staying taken; where one is busy, waits only in the one
// order, each time holding only locks that come before: all are let go, then taken again from
// the first. Returns whether it let go of held ones.
bool take(std::vector<held_lock>& fresh, const folder_lock_calls& calls) {
    // Tried first: a lock that is free is taken without waiting for anyone.
    std::size_t taken = 0;
    while (taken < fresh.size() && platform::take_folder_lock(fresh[taken].lock, false)) ++taken;
    const bool busy = taken < fresh.size();
    const bool let_go = busy && !held.empty();
    if (busy) {
        for (std::size_t i = 0; i < taken; ++i) platform::let_go_folder_lock(fresh[i].lock);
        for (const held_lock& l : held) platform::let_go_folder_lock(l.lock);
        if (!waited) calls.on_wait();
        waited = true;
    }
    held.insert(held.end(), fresh.begin(), fresh.end());
    fresh.clear();
    std::sort(held.begin(), held.end(), [](const held_lock& a, const held_lock& b) { return a.lock.id < b.lock.id; });
    if (busy)
        for (const held_lock& l : held) platform::take_folder_lock(l.lock, true);
    return let_go;
}

}  // namespace

bool lock_folders(const std::vector<std::string>& folders, const folder_lock_calls& calls) {
    std::vector<held_lock> fresh;
    open_locks(folders, calls, fresh);
    const bool held_before = !held.empty();
    bool let_go = take(fresh, calls);
    // A folder renamed away and made anew while this run waited for it: its path names another
    // folder now, whose lock is the one that counts. All are let go and taken again in order.
    for (;;) {
        std::vector<std::string> moved;
        std::erase_if(held, [&](const held_lock& l) {
            if (platform::identity_of(file_path(l.path)) == l.lock.id) return false;
            moved.push_back(l.path);
            platform::let_go_folder_lock(l.lock);
            platform::close_folder_lock(l.lock);
            return true;
        });
        if (moved.empty()) return let_go;
        for (const held_lock& l : held) platform::let_go_folder_lock(l.lock);
        fresh = std::move(held);
        held.clear();
        open_locks(moved, calls, fresh);
        std::sort(fresh.begin(), fresh.end(),
                  [](const held_lock& a, const held_lock& b) { return a.lock.id < b.lock.id; });
        take(fresh, calls);
        let_go = let_go || held_before;
    }
}

}  // namespace frame
