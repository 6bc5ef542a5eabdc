#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "frame/plan.hpp"

// adb install -t with the package path, on the default or a named device, as part of a plan:
// one empty line, then the install line. The line carries the arguments at carries.
namespace install {

void install_on_default_device(frame::plan& run, const std::string& package_path,
                               const std::vector<std::size_t>& carries);
void install_on_named_device(frame::plan& run, const std::string& serial, const std::string& package_path,
                             const std::vector<std::size_t>& carries);

}  // namespace install
