#include "install.hpp"

#include "command.hpp"
#include "console.hpp"
#include "quoting.hpp"

namespace install {

std::string install_command(const frame::DeviceSelector& device, const std::string& package_path) {
    return frame::adb_command(device, "install -t " + frame::quote_value(package_path));
}

namespace {

void install_on(const frame::DeviceSelector& device, const std::string& package_path) {
    std::string line = install_command(device, package_path);
    frame::end_line();
    frame::run_command(line);
}

}  // namespace

void install_on_default_device(const std::string& package_path) {
    install_on(std::nullopt, package_path);
}

void install_on_named_device(const std::string& serial, const std::string& package_path) {
    install_on(serial, package_path);
}

}  // namespace install
