#pragma once

#include "frame/adb_lines.hpp"
#include "frame/command_line.hpp"
#include "frame/plan.hpp"

// Installing a package on a device, as part of a plan.
namespace install {

// adb install -t with the package path, on the device the selector names (none: the default
// device): one empty line, then the install line.
void install_package(frame::plan& plan, const frame::device_selector& device,
                     const frame::value& package_path);

// The two forms by the names the programs use for them.
inline void install_on_default_device(frame::plan& plan, const frame::value& package_path) {
    install_package(plan, std::nullopt, package_path);
}
inline void install_on_named_device(frame::plan& plan, const frame::value& serial,
                                    const frame::value& package_path) {
    install_package(plan, serial, package_path);
}

}  // namespace install
