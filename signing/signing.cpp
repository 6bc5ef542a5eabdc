#include "signing.hpp"

#include <filesystem>
#include <system_error>

#include "console.hpp"
#include "program.hpp"

namespace fs = std::filesystem;

namespace signing {

namespace {

// Errors that only say the path is not there.
bool says_absent(std::error_code ec) {
    return ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory ||
           ec == std::errc::filename_too_long;
}

void create_folder(const std::string& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
    if (ec) throw frame::file_system_error("create_directories", path, ec);
}

void remove_tree(const std::string& path) {
    std::error_code ec;
    fs::remove_all(path, ec);
    if (ec) throw frame::file_system_error("remove_all", path, ec);
}

// zipalign will not write over an existing output, so an aligned copy left by an earlier
// run would be signed in place of this package. A folder there, or the package itself, is
// not ours to remove.
void remove_leftover_copy(const std::string& aligned, const std::string& package) {
    std::error_code ec;
    if (fs::is_directory(fs::symlink_status(aligned, ec))) return;
    if (fs::equivalent(aligned, package, ec)) return;
    remove_file(aligned);
}

void write_line(std::string_view text) {
    frame::write(text);
    frame::end_line();
}

}  // namespace

bool path_exists(const std::string& path) {
    std::error_code ec;
    bool found = fs::exists(path, ec);
    if (ec && !says_absent(ec)) throw frame::file_system_error("exists", path, ec);
    return found;
}

void remove_file(const std::string& path) {
    std::error_code ec;
    fs::remove(path, ec);
    if (ec && !says_absent(ec)) throw frame::file_system_error("remove", path, ec);
}

std::string sign_package(std::string package_path, std::string output_path) {
    write_line("\n开始签名\"" + package_path + "\"。");

    const path_syntax syntax = native_path_syntax();
    const std::string aligned = aligned_copy(package_path, syntax);
    const std::string folder = output_folder(output_path, syntax);
    const std::string align_line = align_command(package_path, aligned, syntax.char_length);
    const std::string sign_line = sign_command(output_path, aligned, syntax.char_length);
    const std::string success_line = "\n" + package_path + " --签名成功! \n";
    const std::string failure_line = "\n" + package_path + " --签名失败! \n";

    create_folder("align");
    if (!path_exists("Dist")) create_folder("Dist");
    if (!folder.empty() && !path_exists(folder)) create_folder(folder);
    remove_leftover_copy(aligned, package_path);

    frame::run_command(align_line);
    frame::end_line();
    // A file kept at the output path from before must not pass for a signing that failed.
    const bool signed_now = frame::run_command(sign_line) == 0 && path_exists(output_path);
    frame::write("\n");
    if (!signed_now) {
        write_line(failure_line);
        return {};
    }
    write_line(success_line);
    remove_tree("align");
    return output_path;
}

}  // namespace signing
