// scalewise: sets or resets the display density (wm density) of the default or a named device.
#include <string>

#include "command.hpp"
#include "console.hpp"
#include "program.hpp"
#include "quoting.hpp"

namespace {

// Shows the line before running it, so that it stands above whatever adb says.
void show_and_run(const std::string& line) {
    frame::write_line(line);
    frame::run_command(line);
}

// Only the exact lower-case word resets; "RESET" or "reset " are densities like any other.
bool is_reset(const std::string& value) { return value == "reset"; }

std::string density_command(const frame::DeviceSelector& device, const std::string& value) {
    return frame::adb_command(device, "shell wm density " + frame::quote_value(value));
}

void set_density_on_default_device(const std::string& value) {
    show_and_run(density_command(std::nullopt, value));
    frame::write_line(is_reset(value) ? std::string("\n已重置DPI。") : "\n更改DPI数值： " + value);
}

void set_density_on_named_device(const std::string& serial, const std::string& value) {
    show_and_run(density_command(serial, value));
    frame::write_line(is_reset(value) ? "\n已重置指定设备\"" + serial + "\"的DPI。"
                                      : "\n更改指定设备\"" + serial + "\"的DPI数值： " + value);
}

}  // namespace

int main(int argc, char** argv) {
    const frame::program_shape shape{
        .banners = false, .pause = false, .usage = "用法: scalewise [设备序列号] <DPI数值|reset>"};
    return frame::run_program(shape, argc, argv, [](const frame::arguments& args) {
        const frame::form form = frame::choose_form(args, 1);
        frame::check_lengths(args, {{density_command(form.device, form.values[0]), form.positions()}});
        if (!form.device)
            set_density_on_default_device(form.values[0]);
        else
            set_density_on_named_device(*form.device, form.values[0]);
    });
}
