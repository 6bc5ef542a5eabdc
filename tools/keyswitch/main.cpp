// keyswitch: activates an input method on the default or a named device: enable, then set.
#include <string>

#include "command.hpp"
#include "console.hpp"
#include "program.hpp"

namespace {

// set runs whatever enable reported; one line end keeps their outputs apart.
void enable_then_set(const frame::DeviceSelector& device, const std::string& identifier) {
    const std::string id = frame::quote_value(identifier);
    frame::run_command(frame::adb_command(device, "shell ime enable " + id));
    frame::end_line();
    frame::run_command(frame::adb_command(device, "shell ime set " + id));
}

void activate_on_default_device(const std::string& identifier) {
    frame::write("\n尝试激活输入法: \"");
    frame::write(identifier);
    frame::write("\"\n");
    frame::end_line();
    enable_then_set(std::nullopt, identifier);
}

void activate_on_named_device(const std::string& serial, const std::string& identifier) {
    frame::write("\n尝试激活设备\"");
    frame::write(serial);
    frame::write("\"的输入法: \"");
    frame::write(identifier);
    frame::write("\"\n");
    frame::end_line();
    enable_then_set(serial, identifier);
}

}  // namespace

int main(int argc, char** argv) {
    const frame::program_shape shape{
        .banners = true, .pause = true, .usage = "用法: keyswitch [设备序列号] <输入法ID>"};
    return frame::run_program(shape, argc, argv, [](const frame::arguments& args) {
        if (args.count() == 1) {
            activate_on_default_device(args[1]);
        } else {
            const std::string serial = args[1];
            const std::string identifier = args[2];
            activate_on_named_device(serial, identifier);
        }
    });
}
