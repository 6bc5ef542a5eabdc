#pragma once

#include "frame/adb_command.hpp"
#include "frame/command_line.hpp"
#include "frame/plan.hpp"

// adb install -t with the package path, on the default or a named device, as part of a plan:
// one empty line, then the install line.
namespace install {

void install_on_default_device(frame::plan& run, const frame::value& package_path);
void install_on_named_device(frame::plan& run, const frame::value& serial, const frame::value& package_path);

}  // namespace install
