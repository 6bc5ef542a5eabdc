// paneset: sets the display size (wm size WxH) of the default device or of a named one.
#include <string>

#include "command.hpp"
#include "console.hpp"
#include "program.hpp"
#include "quoting.hpp"

namespace {

// Width, "x" and height make one argument of wm size, so they are quoted together.
std::string size_command(const frame::DeviceSelector& device, const std::string& width,
                         const std::string& height) {
    return frame::adb_command(device, "shell wm size " + frame::quote_value(width + "x" + height));
}

std::string size_text(const std::string& width, const std::string& height) {
    return "\n\n宽:" + width + "\n高:" + height;
}

void set_size_on_default_device(const std::string& width, const std::string& height) {
    frame::run_command(size_command(std::nullopt, width, height));
    frame::write_line("\n更改分辨率为" + size_text(width, height));
}

void set_size_on_named_device(const std::string& serial, const std::string& width,
                              const std::string& height) {
    frame::run_command(size_command(serial, width, height));
    frame::write_line("\n更改指定设备\"" + serial + "\"的分辨率为" + size_text(width, height));
}

}  // namespace

int main(int argc, char** argv) {
    const frame::program_shape shape{
        .banners = false, .pause = false, .usage = "用法: paneset [设备序列号] <宽> <高>"};
    return frame::run_program(shape, argc, argv, [](const frame::arguments& args) {
        const frame::form form = frame::choose_form(args, 2);
        frame::check_lengths(args, {{size_command(form.device, form.values[0], form.values[1]), form.positions()}});
        if (!form.device)
            set_size_on_default_device(form.values[0], form.values[1]);
        else
            set_size_on_named_device(*form.device, form.values[0], form.values[1]);
    });
}
