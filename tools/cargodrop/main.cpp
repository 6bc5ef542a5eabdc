// cargodrop: installs an APK on the default device or on the device with the given serial.
#include <string>

#include "console.hpp"
#include "install.hpp"
#include "program.hpp"

namespace {

void drop_on_default_device(const std::string& package) {
    frame::write_line(package + "\"");
    install::install_on_default_device(package);
}

void drop_on_named_device(const std::string& serial, const std::string& package) {
    frame::write_line(package + "\"到设备 \"" + serial + "\"");
    install::install_on_named_device(serial, package);
}

}  // namespace

int main(int argc, char** argv) {
    const frame::program_shape shape{
        .banners = true, .pause = true, .usage = "用法: cargodrop [设备序列号] <APK路径>"};
    return frame::run_program(shape, argc, argv, [](const frame::arguments& args) {
        frame::write("\n开始安装\"");
        const frame::form form = frame::choose_form(args, 1);
        frame::check_lengths(args, {{install::install_command(form.device, form.values[0]), form.positions()}});
        if (!form.device)
            drop_on_default_device(form.values[0]);
        else
            drop_on_named_device(*form.device, form.values[0]);
    });
}
