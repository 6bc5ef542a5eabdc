#include "install/install.hpp"

namespace install {

namespace {

void install_on(frame::plan& run, const frame::device_selector& device, const frame::value& package_path) {
    run.end_line();
    run.run(frame::adb_command(device, "install -t ") + package_path);
}

}  // namespace

void install_on_default_device(frame::plan& run, const frame::value& package_path) {
    install_on(run, std::nullopt, package_path);
}

void install_on_named_device(frame::plan& run, const frame::value& serial, const frame::value& package_path) {
    install_on(run, serial, package_path);
}

}  // namespace install
