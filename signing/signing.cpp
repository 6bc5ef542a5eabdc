#include "signing.hpp"

#include <filesystem>
#include <system_error>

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
    if (fs::equivalent(file_path(aligned), file_path(package), ec)) return;
    frame::remove_file(aligned);
}

}  // namespace

std::string sign_package(std::string package_path, std::string output_path) {
    frame::write_line("\n开始签名\"" + package_path + "\"。");

    const path_syntax syntax = native_path_syntax();
    const std::string aligned = aligned_copy(package_path, syntax);
    const std::string folder = output_folder(output_path, syntax);
    const std::string align_line = align_command(package_path, aligned, syntax.char_length);
    const std::string sign_line = sign_command(output_path, aligned, syntax.char_length);
    const std::string success_line = "\n" + package_path + " --签名成功! \n";
    const std::string failure_line = "\n" + package_path + " --签名失败! \n";

    frame::create_folder("align");
    if (!frame::path_exists("Dist")) frame::create_folder("Dist");
    if (!folder.empty() && !frame::path_exists(folder)) frame::create_folder(folder);
    remove_leftover_copy(aligned, package_path);

    frame::run_command(align_line);
    frame::end_line();
    // A file kept at the output path from before must not pass for a signing that failed.
    const bool signed_now = frame::run_command(sign_line) == 0 && frame::path_exists(output_path);
    frame::write("\n");
    if (!signed_now) {
        frame::write_line(failure_line);
        return {};
    }
    frame::write_line(success_line);
    frame::remove_tree("align");
    return output_path;
}

}  // namespace signing
