#pragma once

#include <functional>
#include <string>

// The file steps a signing takes, so that a test can make any one of them fail.
namespace signing {

struct file_steps {
    std::function<bool(const std::string&)> path_exists;      // "exists"
    std::function<bool(const std::string&)> entry_exists;     // without following a link
    std::function<bool(const std::string&)> is_folder;        // a folder, or a link to one
    std::function<bool(const std::string&)> is_folder_entry;  // a folder itself, not a link
    std::function<void(const std::string&)> create_folder;
    std::function<void(const std::string&, const std::string&)> rename;
    std::function<void(const std::string&)> remove;  // a file that is not there is no error
    std::function<void(const std::string&)> remove_tree;
    std::function<bool(const std::string&, const std::string&)> same_file;
    std::function<bool(const std::string&, const std::string&)> lies_inside;
    std::function<std::string(const std::string&)> special_file_kind;  // a device, FIFO or socket
};

// The frame's steps on the real file system.
file_steps real_file_steps();

}  // namespace signing
