// keyswitch: activates an input method on the default or a named device: enable, then set.
#include <string>

#include "command.hpp"
#include "console.hpp"
#include "program.hpp"
#include "quoting.hpp"

namespace {

struct activation {
    std::string enable;
    std::string set;
};

activation activation_commands(const frame::DeviceSelector& device, const std::string& identifier) {
    const std::string id = frame::quote_value(identifier);
    return {frame::adb_command(device, "shell ime enable " + id),
            frame::adb_command(device, "shell ime set " + id)};
}

// set runs whatever enable reported; one line end keeps their outputs apart.
void enable_then_set(const activation& lines) {
    frame::run_command(lines.enable);
    frame::end_line();
    frame::run_command(lines.set);
}

void activate_on_default_device(const std::string& identifier, const activation& lines) {
    frame::write_line("\n尝试激活输入法: \"" + identifier + "\"\n");
    enable_then_set(lines);
}

void activate_on_named_device(const std::string& serial, const std::string& identifier,
                              const activation& lines) {
    frame::write_line("\n尝试激活设备\"" + serial + "\"的输入法: \"" + identifier + "\"\n");
    enable_then_set(lines);
}

}  // namespace

int main(int argc, char** argv) {
    const frame::program_shape shape{
        .banners = true, .pause = true, .usage = "用法: keyswitch [设备序列号] <输入法ID>"};
    return frame::run_program(shape, argc, argv, [](const frame::arguments& args) {
        const frame::form form = frame::choose_form(args, 1);
        const activation lines = activation_commands(form.device, form.values[0]);
        frame::check_lengths(args, {{lines.enable, form.positions()}, {lines.set, form.positions()}});
        if (!form.device)
            activate_on_default_device(form.values[0], lines);
        else
            activate_on_named_device(*form.device, form.values[0], lines);
    });
}
