// scalewise: sets or resets the display density (wm density) of the default or a named device.
#include <string>

#include "command.hpp"
#include "console.hpp"
#include "program.hpp"

namespace {

// Shows the line before running it, so that it stands above whatever adb says.
void show_and_run(const std::string& line) {
    frame::write(line);
    frame::end_line();
    frame::run_command(line);
}

// Only the exact lower-case word resets; "RESET" or "reset " are densities like any other.
bool is_reset(const std::string& value) { return value == "reset"; }

std::string density_command(const frame::DeviceSelector& device, const std::string& value) {
    return frame::adb_command(device, "shell wm density " + frame::quote_value(value));
}

void set_density_on_default_device(const std::string& value) {
    show_and_run(density_command(std::nullopt, value));
    if (is_reset(value)) {
        frame::write("\n已重置DPI。");
    } else {
        frame::write("\n更改DPI数值： ");
        frame::write(value);
    }
    frame::end_line();
}

void set_density_on_named_device(const std::string& serial, const std::string& value) {
    show_and_run(density_command(serial, value));
    if (is_reset(value)) {
        frame::write("\n已重置指定设备\"");
        frame::write(serial);
        frame::write("\"的DPI。");
    } else {
        frame::write("\n更改指定设备\"");
        frame::write(serial);
        frame::write("\"的DPI数值： ");
        frame::write(value);
    }
    frame::end_line();
}

}  // namespace

int main(int argc, char** argv) {
    const frame::program_shape shape{
        .banners = false, .pause = false, .usage = "用法: scalewise [设备序列号] <DPI数值|reset>"};
    return frame::run_program(shape, argc, argv, [](const frame::arguments& args) {
        if (args.count() == 1) {
            set_density_on_default_device(args[1]);
        } else {
            const std::string serial = args[1];
            const std::string value = args[2];
            set_density_on_named_device(serial, value);
        }
    });
}
