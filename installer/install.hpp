#pragma once

#include "frame/adb_lines.hpp"
#include "frame/command_line.hpp"
#include "frame/plan.hpp"

// Installing a package on a device, as part of a plan.
namespace installer {

// adb install -t with the package path, on the device the selector names (none: the default
// device): one empty line, then the install line.
void install_package(frame::plan& plan, const frame::device_selector& device,
                     const frame::value& package_path);

}  // namespace installer
