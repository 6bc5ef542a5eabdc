// cargodrop: installs an APK on the default device or on the device with the given serial.
#include "console.hpp"
#include "install.hpp"
#include "program.hpp"

int main(int argc, char** argv) {
    const frame::program_shape shape{
        .banners = true, .pause = true, .usage = "用法: cargodrop [设备序列号] <APK路径>"};
    return frame::run_program(shape, argc, argv, [](const frame::arguments& args) {
        frame::write("\n开始安装\"");
        if (args.count() == 1) {
            const std::string package = args[1];
            frame::write(package);
            frame::write("\"");
            frame::end_line();
            install::install_on_default_device(package);
        } else {
            const std::string serial = args[1];
            const std::string package = args[2];
            frame::write(package);
            frame::write("\"到设备 \"");
            frame::write(serial);
            frame::write("\"");
            frame::end_line();
            install::install_on_named_device(serial, package);
        }
    });
}
