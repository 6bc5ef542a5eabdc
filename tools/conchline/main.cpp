// conchline: an interactive adb shell on the default device or on the device with the given
// serial, in a cleared console; the pause keeps the window open however the shell ended.
#include <string>

#include "frame/program.hpp"
#include "generated/program_row.hpp"

namespace {

void shell_on_default_device(frame::plan& plan, const frame::form&) {
    plan.write_line("ADB Shell\n(输入exit退出)");
    plan.run(frame::adb_command(std::nullopt, "shell"));
}

void shell_on_named_device(frame::plan& plan, const frame::form& form) {
    const frame::command_line line = frame::adb_command(form.device, "shell");
    plan.write_line("\"" + form.device->text + "\"的Shell\n(输入exit退出)");
    plan.run(line);
}

}  // namespace

int main(int argc, char** argv) {
    // Cleared first: nothing that was on the console before may stay above the title.
    const frame::program_shape shape{.clear_screen = true, .pause = true, .row = generated::program_row};
    return frame::run_device_program(shape, argc, argv, 0, shell_on_default_device, shell_on_named_device);
}
