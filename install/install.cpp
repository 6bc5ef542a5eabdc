#include "install/install.hpp"

namespace install {

void install_package(frame::plan& plan, const frame::device_selector& device,
                     const frame::value& package_path) {
    plan.end_line();
    plan.run(frame::adb_command(device, "install -t ") + package_path);
}

}  // namespace install
