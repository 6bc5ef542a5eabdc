// scalewise: sets or resets the display density (wm density) of the default or a named device.
#include <string>

#include "frame/program.hpp"
#include "generated/program_row.hpp"

namespace {

// Only the exact lower-case word resets; "RESET" or "reset " are densities like any other.
bool is_reset(const std::string& value) { return value == "reset"; }

// Shows the line before running it, so that it stands above whatever adb says.
void show_and_run(frame::plan& plan, const frame::form& form) {
    const frame::command_line line =
        frame::adb_command(form.device, "shell wm density ") + frame::device_shell_word(form.values[0]);
    plan.write_line(line.text());
    plan.run(line);
}

void set_density_on_default_device(frame::plan& plan, const frame::form& form) {
    const std::string& value = form.values[0].text;
    show_and_run(plan, form);
    plan.write_line(is_reset(value) ? std::string("\n已重置DPI。") : "\n更改DPI数值： " + value);
}

void set_density_on_named_device(frame::plan& plan, const frame::form& form) {
    const std::string& serial = form.device->text;
    const std::string& value = form.values[0].text;
    show_and_run(plan, form);
    plan.write_line(is_reset(value) ? "\n已重置指定设备\"" + serial + "\"的DPI。"
                                    : "\n更改指定设备\"" + serial + "\"的DPI数值： " + value);
}

}  // namespace

int main(int argc, char** argv) {
    const frame::program_shape shape{.row = generated::program_row};
    return frame::run_device_program(shape, argc, argv, 1, set_density_on_default_device,
                                     set_density_on_named_device);
}
