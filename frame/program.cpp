#include "frame/program.hpp"

#include "frame/console.hpp"
#include "frame/files.hpp"
#include "frame/platform/console.hpp"
#include "frame/platform/process.hpp"
#include "frame/platform/signals.hpp"

namespace frame {

namespace {

// The interpreter's own closing pause and screen clearing.
void pause_console() { run_command("pause"); }

void clear_console() { run_command("cls"); }

// On standard output, as a program that is asked about itself answers, and status 0.
bool answer_about_itself(const program_row& row, int argc, char** argv) {
    if (argc < 2) return false;
    const std::string_view first = argv[1];
    if (first == "--version") {
        write_line(std::string(row.name) + " (android-console-suite) " + std::string(row.version));
    } else if (first == "--help" || first == platform::help_switch) {
        write_line(row.usage.empty() ? "用法: " + std::string(row.synopsis) : std::string(row.usage));
        write_line(std::string(row.job_zh) + "。");
        write_line(platform::manual_hint(row.name));
    } else {
        return false;
    }
    return true;
}

}  // namespace

int run_program(const program_shape& shape, int argc, char** argv,
                const std::function<plan(const arguments&)>& compose) {
    platform::prepare_process();
    if (answer_about_itself(shape.row, argc, argv)) return 0;
    if (shape.clear_screen) clear_console();
    if (shape.banners) write_opening_banner();
    write(shape.preface);
    int status = 0;
    try {
        const arguments args(argc, argv);
        const plan planned = compose(args);
        check(planned);
        planned.carry_out();
    } catch (const too_few_arguments&) {
        if (line_open()) end_line();
        write_error_line(shape.row.usage);
        status = 2;
    } catch (const value_error& e) {
        if (line_open()) end_line();
        write_error_line(e.what());
        status = 2;
    } catch (const file_system_error& e) {
        if (line_open()) end_line();
        write_error_line(e.what());
        status = 1;
    } catch (const interrupted& e) {
        if (!e.error.empty()) {
            if (line_open()) end_line();
            write_error_line(e.error);
        }
        platform::end_by_signal(e.signal_number);
    }
    if (shape.banners) write_closing_banner();
    if (shape.pause) pause_console();
    return status;
}

int run_device_program(const program_shape& shape, int argc, char** argv, std::size_t n,
                       form_steps on_default, form_steps on_named) {
    return run_program(shape, argc, argv, [&](const arguments& args) {
        const form chosen = choose_form(args, n);
        plan planned;
        (chosen.device ? on_named : on_default)(planned, chosen);
        return planned;
    });
}

}  // namespace frame
