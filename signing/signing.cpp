#include "signing/signing.hpp"

#include <memory>
#include <optional>

#include "frame/console.hpp"
#include "frame/files.hpp"
#include "frame/lock.hpp"
#include "frame/platform/signals.hpp"
#include "signing/names.hpp"
#include "signing/set_aside.hpp"
#include "signing/tool_lines.hpp"

namespace signing {

namespace {

// What one signing knows and holds from its first file step to its verdict: the earlier
// output set aside, and the signals that would end the program before that is back. Whatever
// leaves the signing (its verdict, a file-system error at any step, a signal) puts the earlier
// files back first, or names where they wait.
struct signing_state {
    signing_state(const signing_paths& signing_paths, const file_steps& file_steps)
        : paths(signing_paths), steps(file_steps), earlier(file_steps) {}

    const signing_paths paths;
    const file_steps steps;
    earlier_output earlier;
    bool holding = false;
    std::size_t align_line = 0, sign_line = 0;  // their statuses decide with the output path
};

using state_ptr = std::shared_ptr<signing_state>;

// Between the tools: a signal that would have ended the program ends the signing.
void stop_if_signalled() {
    if (const int signal_number = frame::platform::held_signal()) throw frame::interrupted{signal_number};
}

// After the verdict: a signal held meanwhile now ends the program.
void release_signals(signing_state& s) {
    if (!s.holding) return;
    s.holding = false;
    if (const int signal_number = frame::platform::release_signals()) throw frame::interrupted{signal_number};
}

// Puts back what it can and lets the signals go; returns the names under which earlier files
// still wait, in first the first error of putting back, and in signal_number the signal held
// meanwhile, else 0.
std::string abandon(signing_state& s, std::optional<frame::file_system_error>& first, int& signal_number) {
    const std::string waiting = s.earlier.put_back_what_can(&first);
    signal_number = s.holding ? frame::platform::release_signals() : 0;
    s.holding = false;
    return waiting;
}

// A step of the signing; on any error the earlier files come back before it goes on. A signal
// held meanwhile then ends the program, after the error (or what kept a file from coming back)
// is said.
frame::plan::step_fn guarded(const state_ptr& state,
                             void (*step)(signing_state&, const frame::line_statuses&)) {
    return [state, step](const frame::line_statuses& statuses) {
        std::optional<frame::file_system_error> first;
        int signal_number = 0;
        try {
            step(*state, statuses);
        } catch (const frame::file_system_error& error) {
            const frame::file_system_error said =
                naming_where_they_wait(error, abandon(*state, first, signal_number));
            if (signal_number) throw frame::interrupted{signal_number, said.what()};
            throw said;
        } catch (...) {
            const std::string waiting = abandon(*state, first, signal_number);
            if (signal_number)
                throw frame::interrupted{signal_number,
                                         first ? naming_where_they_wait(*first, waiting).what() : ""};
            throw;
        }
    };
}

// zipalign will not write over an existing output, so an aligned copy left by an earlier
// run would be signed in place of this package. A folder there, or the package itself, is
// not ours to remove.
void remove_leftover_copy(const signing_state& s) {
    const std::string& aligned = s.paths.aligned.text;
    if (s.steps.is_folder_entry(aligned) || s.steps.same_file(aligned, s.paths.package.text)) return;
    s.steps.remove(aligned);
}

// The scratch, and the output folder, locked here if it was not there when the run began (it
// may have been made since, by this run or another): that lock comes out of the one order, so
// taking it may mean letting go of the others for a while, and another run may have removed
// align meanwhile.
void make_folders(const signing_state& s) {
    s.steps.create_folder(std::string(align_folder));
    if (!s.steps.path_exists(std::string(dist_folder))) s.steps.create_folder(std::string(dist_folder));
    const std::string& folder = s.paths.output_folder;
    if (folder.empty()) return;
    if (!s.steps.path_exists(folder)) s.steps.create_folder(folder);
    if (frame::lock_folders({folder})) s.steps.create_folder(std::string(align_folder));
}

// Set aside before zipalign, which may write the output path itself when that is the aligned
// copy; the package stays where it is until zipalign has read it. Signals are held from just
// before the first file goes aside: a run that waits for its late lock ends at once on one.
void prepare(signing_state& s, const frame::line_statuses&) {
    make_folders(s);
    frame::platform::hold_signals();
    s.holding = true;
    for (const std::string& path : s.paths.written())
        if (!s.steps.same_file(path, s.paths.package.text)) s.earlier.set_aside(path);
    remove_leftover_copy(s);
}

// zipalign has read the package: an output that is the package itself goes aside now.
void set_aside_package(signing_state& s, const frame::line_statuses&) {
    stop_if_signalled();
    for (const std::string& path : s.paths.written())
        if (s.steps.same_file(path, s.paths.package.text)) s.earlier.set_aside(path);
}

// A file kept at the output path from before must not pass for a signing that failed, nor an
// unaligned package for a signed one. The user's own files may lie in align: the package, or
// the output itself.
void give_verdict(signing_state& s, const frame::line_statuses& statuses) {
    stop_if_signalled();
    const std::string& package = s.paths.package.text;
    const std::string& output = s.paths.output.text;
    const bool signed_now =
        statuses[s.align_line] == 0 && statuses[s.sign_line] == 0 && s.steps.path_exists(output);
    frame::write("\n");
    frame::write_line("\n" + package + (signed_now ? " --签名成功! \n" : " --签名失败! \n"));
    if (signed_now)
        s.earlier.drop();
    else
        s.earlier.put_back();
    release_signals(s);
    const std::string scratch(align_folder);
    if (signed_now && !s.steps.lies_inside(package, scratch) && !s.steps.lies_inside(output, scratch))
        s.steps.remove_tree(scratch);
}

// A device, FIFO or socket at the output path (or at its .idsig) would be set aside and, after a
// success, dropped: /dev/null among them. Refused before anything is touched.
void refuse_special_files(const signing_paths& paths, const file_steps& steps) {
    for (const std::string& path : paths.written())
        if (const std::string kind = steps.special_file_kind(path); !kind.empty())
            throw frame::file_system_error("文件系统错误: \"" + path + "\"是" + kind +
                                           "，不是文件，签名不会写到那里；没有运行任何工具。");
}

// The tools still run and report, as without the hint.
void hint_missing_key(frame::plan& plan, const signing_files& files) {
    if (files.key_found) return;
    const std::string hint = missing_key_line(installed_place());
    plan.step([hint](const frame::line_statuses&) { frame::write_error_line(hint); });
}

}  // namespace

void lock_scratch(frame::plan& plan, const signing_paths& paths, const file_steps& steps) {
    plan.step([paths, steps](const frame::line_statuses&) {
        const std::string& folder = paths.output_folder;
        frame::lock_folders(folder.empty() ? std::vector<std::string>{"."}
                                           : std::vector<std::string>{".", folder});
        refuse_special_files(paths, steps);
    });
}

void sign_package(frame::plan& plan, const signing_paths& paths, const file_steps& steps) {
    const signing_files files = find_signing_files();
    const tool_lines lines = compose_tool_lines(paths, files);
    const auto state = std::make_shared<signing_state>(paths, steps);

    plan.write_line("\n开始签名\"" + paths.package.text + "\"。");
    lock_scratch(plan, paths, steps);
    plan.step(guarded(state, prepare));
    hint_missing_key(plan, files);
    state->align_line = plan.run(lines.align);
    plan.end_line();
    plan.step(guarded(state, set_aside_package));
    state->sign_line = plan.run(lines.sign);
    plan.step(guarded(state, give_verdict));
}

}  // namespace signing
