// paneset: sets the display size (wm size WxH) of the default device or of a named one.
#include <string>

#include "command.hpp"
#include "console.hpp"
#include "program.hpp"

namespace {

// Width, "x" and height make one argument of wm size, so they are quoted together.
std::string size_command(const frame::DeviceSelector& device, const std::string& width,
                         const std::string& height) {
    return frame::adb_command(device, "shell wm size " + frame::quote_value(width + "x" + height));
}

void write_size(const std::string& width, const std::string& height) {
    frame::write("\n\n宽:");
    frame::write(width);
    frame::write("\n高:");
    frame::write(height);
    frame::end_line();
}

void set_size_on_default_device(const std::string& width, const std::string& height) {
    frame::run_command(size_command(std::nullopt, width, height));
    frame::write("\n更改分辨率为");
    write_size(width, height);
}

void set_size_on_named_device(const std::string& serial, const std::string& width,
                              const std::string& height) {
    frame::run_command(size_command(serial, width, height));
    frame::write("\n更改指定设备\"");
    frame::write(serial);
    frame::write("\"的分辨率为");
    write_size(width, height);
}

}  // namespace

int main(int argc, char** argv) {
    const frame::program_shape shape{
        .banners = false, .pause = false, .usage = "用法: paneset [设备序列号] <宽> <高>"};
    return frame::run_program(shape, argc, argv, [](const frame::arguments& args) {
        if (args.count() == 2) {
            const std::string width = args[1];
            const std::string height = args[2];
            set_size_on_default_device(width, height);
        } else {
            const std::string serial = args[1];
            const std::string width = args[2];
            const std::string height = args[3];
            set_size_on_named_device(serial, width, height);
        }
    });
}
