#include "install/install.hpp"

#include "frame/adb_command.hpp"
#include "frame/quoting.hpp"

namespace install {

namespace {

void install_on(frame::plan& run, const frame::device_selector& device, const std::string& package_path,
                const std::vector<std::size_t>& carries) {
    run.end_line();
    run.run(frame::adb_command(device, "install -t " + frame::as_one_argument(package_path)), carries);
}

}  // namespace

void install_on_default_device(frame::plan& run, const std::string& package_path,
                               const std::vector<std::size_t>& carries) {
    install_on(run, std::nullopt, package_path, carries);
}

void install_on_named_device(frame::plan& run, const std::string& serial, const std::string& package_path,
                             const std::vector<std::size_t>& carries) {
    install_on(run, serial, package_path, carries);
}

}  // namespace install
