#include "frame/files.hpp"

#include <filesystem>
#include <optional>

#include "frame/platform/code_page.hpp"
#include "frame/platform/identity.hpp"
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

file_system_error::file_system_error(std::string_view operation, std::string_view path, std::error_code code)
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
    const auto folder_of = [](const fs::path& p) {
        return p.has_parent_path() ? p.parent_path() : fs::path(".");
    };
    if (!name_a.empty() && name_a != "." && name_a != ".." && !name_b.empty() && name_b != "." &&
        name_b != "..") {
        const std::optional<platform::file_identity> in_a = platform::identity_of(folder_of(path_a));
        const std::optional<platform::file_identity> in_b = platform::identity_of(folder_of(path_b));
        if (in_a && in_b) return *in_a == *in_b && platform::same_name(name_a, name_b);
    }
    const std::optional<fs::path> pa = resolved(a), pb = resolved(b);
    return pa && pb && begins_with(*pa, *pb) && begins_with(*pb, *pa);
}

}  // namespace frame
