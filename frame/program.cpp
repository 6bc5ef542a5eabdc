#include "frame/program.hpp"

#include "frame/command.hpp"
#include "frame/console.hpp"
#include "frame/files.hpp"
#include "frame/platform.hpp"

namespace frame {

int run_program(const program_shape& shape, int argc, char** argv,
                const std::function<plan(const arguments&)>& compose) {
    platform::prepare_process();
    if (shape.clear_screen) clear_console();
    if (shape.banners) write_opening_banner();
    write(shape.preface);
    int status = 0;
    try {
        const arguments args(argc, argv);
        const plan planned = compose(args);
        check(planned, args);
        planned.carry_out();
    } catch (const too_few_arguments&) {
        if (line_open()) end_line();
        write_error_line(shape.usage);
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
        plan run;
        (chosen.device ? on_named : on_default)(run, chosen);
        return run;
    });
}

}  // namespace frame
