// cargodrop: installs an APK on the default device or on the device with the given serial.
#include <string>

#include "frame/program.hpp"
#include "generated/program_row.hpp"
#include "install/install.hpp"

namespace {

void drop_on_default_device(frame::plan& plan, const frame::form& form) {
    const frame::value& package = form.values[0];
    plan.write_line(package.text + "\"");
    install::install_on_default_device(plan, package);
}

void drop_on_named_device(frame::plan& plan, const frame::form& form) {
    const frame::value& package = form.values[0];
    plan.write_line(package.text + "\"到设备 \"" + form.device->text + "\"");
    install::install_on_named_device(plan, *form.device, package);
}

}  // namespace

int main(int argc, char** argv) {
    const frame::program_shape shape{
        .banners = true, .pause = true, .preface = "\n开始安装\"", .row = generated::program_row};
    return frame::run_device_program(shape, argc, argv, 1, drop_on_default_device, drop_on_named_device);
}
