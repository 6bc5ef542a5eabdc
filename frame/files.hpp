#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

// Folder and file steps on narrow paths; each failure names its operation.
namespace frame {

// A folder or file operation that failed: the operation's name, the path, the system's message.
class file_system_error : public std::runtime_error {
public:
    file_system_error(std::string_view operation, std::string_view path, std::error_code code);
};

bool path_exists(const std::string& path);    // "exists"; a path that cannot be there is absent
void remove_file(const std::string& path);    // "remove"; a file that is not there is no error
void create_folder(const std::string& path);  // "create_directories", with missing parents
void remove_tree(const std::string& path);    // "remove_all"

}  // namespace frame
