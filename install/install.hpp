#pragma once

#include <string>

#include "command.hpp"

namespace install {

// adb install -t with the package path, on the default or a named device.
std::string install_command(const frame::DeviceSelector& device, const std::string& package_path);

// Each writes one empty line, then runs adb install -t with the package path.
void install_on_default_device(const std::string& package_path);
void install_on_named_device(const std::string& serial, const std::string& package_path);

}  // namespace install
