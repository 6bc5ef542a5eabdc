#include "signing/signing.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "frame/console.hpp"
#include "frame/files.hpp"
#include "frame/platform.hpp"
#include "signing/names.hpp"
#include "signing/set_aside.hpp"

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

}  // namespace

void sign_package(frame::plan& run, const std::string& package_path, const std::string& output_path,
                  const std::vector<std::size_t>& package_from, const std::vector<std::size_t>& output_from) {
    const path_syntax syntax = native_path_syntax();
    const std::string aligned = aligned_copy(package_path, syntax);
    const std::string folder = output_folder(output_path, syntax);
    const command_lines lines = signing_commands(package_path, output_path);
    const std::string success_line = "\n" + package_path + " --签名成功! \n";
    const std::string failure_line = "\n" + package_path + " --签名失败! \n";
    std::vector<std::size_t> sign_from = package_from;
    sign_from.insert(sign_from.end(), output_from.begin(), output_from.end());
    // Set aside by the steps before and between the lines, put back or dropped by the verdict.
    auto earlier = std::make_shared<std::optional<earlier_output>>();

    run.write_line("\n开始签名\"" + package_path + "\"。");
    run.step([=](const frame::line_statuses&) {
        frame::create_folder(std::string(align_folder));
        if (!frame::path_exists(std::string(dist_folder))) frame::create_folder(std::string(dist_folder));
        if (!folder.empty() && !frame::path_exists(folder)) frame::create_folder(folder);
        // Set aside before zipalign, which may write the output path itself when that is the
        // aligned copy; only the package must stay where it is until zipalign has read it.
        if (!frame::same_file(output_path, package_path)) earlier->emplace(output_path, real_file_steps());
        remove_leftover_copy(aligned, package_path);
    });
    run.run(lines.align, package_from);
    run.end_line();
    run.step([=](const frame::line_statuses&) {
        if (!*earlier) earlier->emplace(output_path, real_file_steps());
    });
    const std::size_t sign = run.run(lines.sign, sign_from);
    run.step([=](const frame::line_statuses& statuses) {
        // A file kept at the output path from before must not pass for a signing that failed.
        const bool signed_now = statuses[sign] == 0 && frame::path_exists(output_path);
        frame::write("\n");
        if (!signed_now) {
            frame::write_line(failure_line);
            (*earlier)->put_back();
            return;
        }
        frame::write_line(success_line);
        (*earlier)->drop();
        // The user's own files may lie in align: the package, or the output itself.
        const std::string scratch(align_folder);
        if (!frame::lies_inside(package_path, scratch) && !frame::lies_inside(output_path, scratch))
            frame::remove_tree(scratch);
    });
}

}  // namespace signing
