#include "signing/signing.hpp"

#include <memory>

#include "frame/console.hpp"
#include "frame/files.hpp"
#include "frame/platform.hpp"
#include "signing/names.hpp"
#include "signing/set_aside.hpp"

namespace signing {

namespace {

// zipalign will not write over an existing output, so an aligned copy left by an earlier
// run would be signed in place of this package. A folder there, or the package itself, is
// not ours to remove.
void remove_leftover_copy(const file_steps& steps, const std::string& aligned, const std::string& package) {
    if (steps.is_folder_entry(aligned) || steps.same_file(aligned, package)) return;
    steps.remove(aligned);
}

// What one signing holds from its first file step to its verdict: the earlier output set
// aside, and the signals that would end the program before that is back. Whatever leaves the
// signing (its verdict, a file-system error at any step, a signal) puts the earlier files
// back first, or names where they wait.
class guard {
public:
    explicit guard(const file_steps& steps) : earlier(steps) {}

    earlier_output earlier;

    void begin() {
        frame::platform::hold_signals();
        holding_ = true;
    }

    // Between the tools: a signal that would have ended the program ends the signing.
    void stop_if_signalled() {
        if (const int signal_number = frame::platform::held_signal()) throw frame::interrupted{signal_number};
    }

    // After the verdict: a signal held meanwhile now ends the program.
    void end() {
        if (!holding_) return;
        holding_ = false;
        if (const int signal_number = frame::platform::release_signals()) throw frame::interrupted{signal_number};
    }

    // Runs a step of the signing; on any error the earlier files come back before it goes on.
    template <typename Step>
    frame::plan::step_fn guarded(Step step) {
        return [this, step](const frame::line_statuses& statuses) {
            try {
                step(statuses);
            } catch (const frame::file_system_error& error) {
                const std::string waiting = abandon();
                if (!waiting.empty()) throw frame::file_system_error(error, "；签名前的文件在" + waiting);
                throw;
            } catch (...) {
                abandon();
                throw;
            }
        };
    }

private:
    std::string abandon() {
        const std::string waiting = earlier.put_back_what_can();
        if (holding_) frame::platform::release_signals();
        holding_ = false;
        return waiting;
    }

    bool holding_ = false;
};

void lock_with_folder(const std::string& folder, const file_steps& steps) {
    std::vector<std::string> folders{"."};
    if (!folder.empty() && steps.path_exists(folder)) folders.push_back(folder);
    frame::lock_folders(folders, [] { frame::write_error_line("等待同一文件夹中的另一个签名结束…"); });
}

// An output folder that is not there yet is locked once the signing has made it: it cannot
// be the current directory of another run, so the order of the locks cannot matter then.
void lock_scratch_step(frame::plan& run, const std::string& output_path, const file_steps& steps) {
    const std::string folder = output_folder(output_path, native_path_syntax());
    run.step([folder, steps](const frame::line_statuses&) { lock_with_folder(folder, steps); });
}

}  // namespace

void lock_scratch(frame::plan& run, const std::string& output_path) {
    lock_scratch_step(run, output_path, real_file_steps());
}

void sign_package(frame::plan& run, const std::string& package_path, const std::string& output_path,
                  const std::vector<std::size_t>& package_from, const std::vector<std::size_t>& output_from,
                  const file_steps& steps) {
    const path_syntax syntax = native_path_syntax();
    const std::string aligned = aligned_copy(package_path, syntax);
    const signing_files files = find_signing_files();
    const command_lines lines = signing_commands(package_path, output_path, files);
    const std::string success_line = "\n" + package_path + " --签名成功! \n";
    const std::string failure_line = "\n" + package_path + " --签名失败! \n";
    const std::string folder = output_folder(output_path, syntax);
    const std::vector<std::string> earlier_paths{output_path, output_path + ".idsig"};
    std::vector<std::size_t> sign_from = package_from;
    sign_from.insert(sign_from.end(), output_from.begin(), output_from.end());
    auto held = std::make_shared<guard>(steps);

    run.write_line("\n开始签名\"" + package_path + "\"。");
    lock_scratch_step(run, output_path, steps);
    run.step(held->guarded([=](const frame::line_statuses&) {
        held->begin();
        steps.create_folder(std::string(align_folder));
        if (!steps.path_exists(std::string(dist_folder))) steps.create_folder(std::string(dist_folder));
        if (!folder.empty() && !steps.path_exists(folder)) steps.create_folder(folder);
        lock_with_folder(folder, steps);
        // Set aside before zipalign, which may write the output path itself when that is the
        // aligned copy; the package stays where it is until zipalign has read it.
        for (const std::string& path : earlier_paths)
            if (!steps.same_file(path, package_path)) held->earlier.set_aside(path);
        remove_leftover_copy(steps, aligned, package_path);
    }));
    // The tools still run and report, as without the hint.
    if (!files.key_found) {
        const std::string hint = missing_key_line(installed_place());
        run.step([hint](const frame::line_statuses&) { frame::write_error_line(hint); });
    }
    const std::size_t align = run.run(lines.align, package_from);
    run.end_line();
    run.step(held->guarded([=](const frame::line_statuses&) {
        held->stop_if_signalled();
        for (const std::string& path : earlier_paths)
            if (steps.same_file(path, package_path)) held->earlier.set_aside(path);
    }));
    const std::size_t sign = run.run(lines.sign, sign_from);
    run.step(held->guarded([=](const frame::line_statuses& statuses) {
        held->stop_if_signalled();
        // A file kept at the output path from before must not pass for a signing that failed,
        // nor an unaligned package for a signed one.
        const bool signed_now = statuses[align] == 0 && statuses[sign] == 0 && steps.path_exists(output_path);
        frame::write("\n");
        if (!signed_now) {
            frame::write_line(failure_line);
            held->earlier.put_back();
        } else {
            frame::write_line(success_line);
            held->earlier.drop();
        }
        held->end();
        // The user's own files may lie in align: the package, or the output itself.
        const std::string scratch(align_folder);
        if (signed_now && !steps.lies_inside(package_path, scratch) && !steps.lies_inside(output_path, scratch))
            steps.remove_tree(scratch);
    }));
}

}  // namespace signing
