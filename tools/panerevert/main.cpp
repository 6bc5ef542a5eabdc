// panerevert: resets the display size (wm size reset) of the default device or of a named one.
#include <string>

#include "command.hpp"
#include "console.hpp"
#include "program.hpp"

namespace {

// The default form says what it does first; the named form reports after the command.
void reset_size_on_default_device() {
    frame::write_line("\n重置设备分辨率。");
    frame::run_command(frame::adb_command(std::nullopt, "shell wm size reset"));
}

void reset_size_on_named_device(const std::string& serial, const std::string& line) {
    frame::run_command(line);
    frame::write_line("\n重置设备\"" + serial + "\"的分辨率。\n");
}

}  // namespace

int main(int argc, char** argv) {
    const frame::program_shape shape{.banners = false, .pause = false, .usage = {}};
    return frame::run_program(shape, argc, argv, [](const frame::arguments& args) {
        const frame::form form = frame::choose_form(args, 0);
        if (!form.device)
            reset_size_on_default_device();
        else {
            const std::string line = frame::adb_command(form.device, "shell wm size reset");
            frame::check_lengths(args, {{line, form.positions()}});
            reset_size_on_named_device(*form.device, line);
        }
    });
}
