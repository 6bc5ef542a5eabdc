// conchline: an interactive adb shell on the default device or on the device with the given
// serial, in a cleared console; the pause keeps the window open however the shell ended.
#include <string>

#include "command.hpp"
#include "console.hpp"
#include "program.hpp"

namespace {

void shell_on_default_device() {
    frame::write_line("ADB Shell\n(输入exit退出)");
    frame::run_command("adb shell");
}

void shell_on_named_device(const std::string& serial, const std::string& line) {
    frame::write_line("\"" + serial + "\"的Shell\n(输入exit退出)");
    frame::run_command(line);
}

}  // namespace

int main(int argc, char** argv) {
    const frame::program_shape shape{.banners = false, .pause = true, .usage = {}};
    return frame::run_program(shape, argc, argv, [](const frame::arguments& args) {
        // Nothing that was on the console before may stay above the title.
        frame::clear_console();
        const frame::form form = frame::choose_form(args, 0);
        if (!form.device)
            shell_on_default_device();
        else {
            const std::string line = frame::adb_command(form.device, "shell");
            frame::check_lengths(args, {{line, form.positions()}});
            shell_on_named_device(*form.device, line);
        }
    });
}
