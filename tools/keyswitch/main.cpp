// keyswitch: activates an input method on the default or a named device: enable, then set.
#include <string>

#include "command.hpp"
#include "console.hpp"
#include "program.hpp"
#include "quoting.hpp"

namespace {

// set runs whatever enable reported; one line end keeps their outputs apart.
void enable_then_set(const frame::DeviceSelector& device, const std::string& identifier) {
    const std::string id = frame::quote_value(identifier);
    frame::run_command(frame::adb_command(device, "shell ime enable " + id));
    frame::end_line();
    frame::run_command(frame::adb_command(device, "shell ime set " + id));
}

void activate_on_default_device(const std::string& identifier) {
    frame::write_line("\n尝试激活输入法: \"" + identifier + "\"\n");
    enable_then_set(std::nullopt, identifier);
}

void activate_on_named_device(const std::string& serial, const std::string& identifier) {
    frame::write_line("\n尝试激活设备\"" + serial + "\"的输入法: \"" + identifier + "\"\n");
    enable_then_set(serial, identifier);
}

}  // namespace

int main(int argc, char** argv) {
    const frame::program_shape shape{
        .banners = true, .pause = true, .usage = "用法: keyswitch [设备序列号] <输入法ID>"};
    return frame::run_program(shape, argc, argv, [](const frame::arguments& args) {
        const frame::form form = frame::choose_form(args, 1);
        if (!form.device)
            activate_on_default_device(form.values[0]);
        else
            activate_on_named_device(*form.device, form.values[0]);
    });
}
