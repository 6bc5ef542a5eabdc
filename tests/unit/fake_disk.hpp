#pragma once

#include <map>
#include <set>
#include <string>
#include <system_error>

#include "frame/files.hpp"
#include "signing/file_steps.hpp"

namespace test_support {

// Plain files and folders in memory, with '/' paths as given (no links, no "." or ".."):
// file step number fail_at, counting every step, fails as the system would.
struct fake_disk {
    std::map<std::string, std::string> files;
    std::set<std::string> folders;
    int calls = 0;
    int fail_at = -1;

    void step(const char* operation, const std::string& path) {
        if (calls++ == fail_at)
            throw frame::file_system_error(operation, path,
                                           std::make_error_code(std::errc::device_or_resource_busy));
    }

    bool there(const std::string& p) const { return files.count(p) > 0 || folders.count(p) > 0; }

    signing::file_steps steps() {
        auto exists = [this](const std::string& p) { return step("exists", p), there(p); };
        auto folder = [this](const std::string& p) { return folders.count(p) > 0; };
        return {
            .path_exists = exists,
            .entry_exists = exists,
            .is_folder = folder,
            .is_folder_entry = folder,
            .create_folder =
                [this](const std::string& p) { step("create_directories", p), folders.insert(p); },
            .rename =
                [this](const std::string& from, const std::string& to) {
                    step("rename", from);
                    files[to] = files.at(from);
                    files.erase(from);
                },
            .remove = [this](const std::string& p) { step("remove", p), files.erase(p); },
            .remove_tree =
                [this](const std::string& p) {
                    step("remove_all", p);
                    folders.erase(p);
                    std::erase_if(files, [&](const auto& f) { return f.first.starts_with(p + "/"); });
                },
            .same_file = [](const std::string& a, const std::string& b) { return a == b; },
            .lies_inside = [](const std::string& p,
                              const std::string& f) { return p == f || p.starts_with(f + "/"); },
            .special_file_kind = [](const std::string&) { return std::string(); },
        };
    }
};

}  // namespace test_support
