#include "signing.hpp"

#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "command.hpp"
#include "console.hpp"
#include "files.hpp"
#include "platform.hpp"

namespace fs = std::filesystem;
using frame::platform::file_path;

namespace signing {

namespace {

// zipalign will not write over an existing output, so an aligned copy left by an earlier
// run would be signed in place of this package. A folder there, or the package itself, is
// not ours to remove.
void remove_leftover_copy(const std::string& aligned, const std::string& package) {
    std::error_code ec;
    if (fs::is_directory(fs::symlink_status(file_path(aligned), ec))) return;
    if (frame::same_file(aligned, package)) return;
    frame::remove_file(aligned);
}

// The output path and its .idsig while the tools run. apksigner truncates an earlier
// file before it writes, so whatever is there is renamed to a fresh name in the same folder
// first: after a success the copies are deleted, after a failure what the run left is
// removed and the copies are renamed back. At every moment each earlier file is either at
// its own path or at its copy's name.
class earlier_output {
public:
    explicit earlier_output(const std::string& output) {
        for (const std::string& path : {output, output + ".idsig"}) {
            entry e{path, "", frame::is_folder(path)};
            if (!e.folder && frame::entry_exists(path)) {
                e.copy = fresh_name(path);
                try {
                    frame::rename_entry(path, e.copy);
                } catch (const frame::file_system_error&) {
                    put_back();
                    throw;
                }
            }
            entries_.push_back(e);
        }
    }

    // After a success.
    void drop() {
        for (const entry& e : entries_)
            if (!e.copy.empty()) frame::remove_file(e.copy);
    }

    // After a failure: the earlier entries as they were, or nothing where nothing was.
    // Each entry is tried even when one fails; the first error is the one reported, with
    // the names under which earlier files still wait.
    void put_back() {
        std::optional<frame::file_system_error> first;
        std::string waiting;
        for (const entry& e : entries_) {
            if (e.folder) continue;
            try {
                frame::remove_file(e.path);
                if (!e.copy.empty()) frame::rename_entry(e.copy, e.path);
            } catch (const frame::file_system_error& error) {
                if (!first) first = error;
                if (!e.copy.empty() && frame::entry_exists(e.copy)) waiting += " \"" + e.copy + "\"";
            }
        }
        if (first && !waiting.empty()) throw frame::file_system_error(*first, "；签名前的文件在" + waiting);
        if (first) throw *first;
    }

private:
    struct entry {
        std::string path;
        std::string copy;  // empty when nothing was there
        bool folder;       // a folder there is not the sign tool's to replace, nor ours to move
    };

    // path.previous, or path.previous-2 and on when that name is taken: never over anything,
    // such as a copy that a run which did not end left behind.
    static std::string fresh_name(const std::string& path) {
        std::string name = path + ".previous";
        for (int n = 2; frame::entry_exists(name); ++n) name = path + ".previous-" + std::to_string(n);
        return name;
    }

    std::vector<entry> entries_;
};

}  // namespace

std::string sign_package(std::string package_path, std::string output_path) {
    frame::write_line("\n开始签名\"" + package_path + "\"。");

    const path_syntax syntax = native_path_syntax();
    const std::string aligned = aligned_copy(package_path, syntax);
    const std::string folder = output_folder(output_path, syntax);
    const command_lines lines = signing_commands(package_path, output_path);
    const std::string success_line = "\n" + package_path + " --签名成功! \n";
    const std::string failure_line = "\n" + package_path + " --签名失败! \n";

    frame::create_folder("align");
    if (!frame::path_exists("Dist")) frame::create_folder("Dist");
    if (!folder.empty() && !frame::path_exists(folder)) frame::create_folder(folder);
    // Set aside before zipalign, which may write the output path itself when that is the
    // aligned copy; only the package must stay where it is until zipalign has read it.
    std::optional<earlier_output> earlier;
    if (!frame::same_file(output_path, package_path)) earlier.emplace(output_path);
    remove_leftover_copy(aligned, package_path);

    frame::run_command(lines.align);
    frame::end_line();
    if (!earlier) earlier.emplace(output_path);
    // A file kept at the output path from before must not pass for a signing that failed.
    const bool signed_now = frame::run_command(lines.sign) == 0 && frame::path_exists(output_path);
    frame::write("\n");
    if (!signed_now) {
        frame::write_line(failure_line);
        earlier->put_back();
        return {};
    }
    frame::write_line(success_line);
    earlier->drop();
    // The user's own files may lie in align: the package, or the output itself.
    if (!frame::lies_inside(package_path, "align") && !frame::lies_inside(output_path, "align"))
        frame::remove_tree("align");
    return output_path;
}

}  // namespace signing
