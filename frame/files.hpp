#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>
#include <functional>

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

struct folder_lock_calls {
    std::function<void()> on_wait;  // once in a run, before it first waits for another process
    // A folder that cannot be locked, and why, once in a run; the run goes on without its lock.
    std::function<void(const std::string& folder, const std::string& why)> on_unlockable;
};

// Takes the exclusive locks of these folders (paths as given) for the rest of the run, a
// folder locked before staying locked; a folder that is not there has none. Folders are known
// by identity, and a run waits for a lock only while it holds none that comes after it in the
// one order of identities: when one is busy, the run lets go of all and takes them again in
// that order, so that no two runs wait for each other in a circle. Returns whether it let go
// of locks it held before the call: what it did under them may have been undone meanwhile.
bool lock_folders(const std::vector<std::string>& folders, const folder_lock_calls& calls);

}  // namespace frame
