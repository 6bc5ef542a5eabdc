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
    // An operation on two paths, such as a rename.
    file_system_error(std::string_view operation, std::string_view path, std::string_view second_path,
                      std::error_code code);
    // A refusal of the suite's own, whole.
    explicit file_system_error(const std::string& message) : std::runtime_error(message) {}
    // The same error with a note after the system's message.
    file_system_error(const file_system_error& error, std::string_view note);
};

bool path_exists(const std::string& path);    // "exists"; a path that cannot be there is absent
void remove_file(const std::string& path);    // "remove"; a file that is not there is no error
void create_folder(const std::string& path);  // "create_directories", with missing parents
void remove_tree(const std::string& path);    // "remove_all"

// "exists", without following a link: a link that leads nowhere is still an entry.
bool entry_exists(const std::string& path);
// Whether a folder is there, or a link to one; anything that cannot be read counts as none.
bool is_folder(const std::string& path);
// The same without following a link: a link to a folder is no folder.
bool is_folder_entry(const std::string& path);
// What the path names where that is no file to write over (a device, a FIFO, a socket), else empty.
std::string special_file_kind(const std::string& path);
// "rename"; replaces what is at `to`, so the caller picks a name at which nothing is.
void rename_entry(const std::string& from, const std::string& to);

// Whether path, resolved, is folder or lies inside it, links followed and "." and ".."
// gone; names compare as the platform's file system compares them. A path that cannot be
// resolved counts as inside, so that nothing is removed on a guess.
bool lies_inside(const std::string& path, const std::string& folder);
// Whether both name one file: the same file on disk (through any link), or, where nothing
// is there yet, the same resolved path.
bool same_file(const std::string& a, const std::string& b);

}  // namespace frame
