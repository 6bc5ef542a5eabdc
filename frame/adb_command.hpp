#pragma once

#include <optional>
#include <string>
#include <string_view>

// The one place an adb command line is composed.
namespace frame {

// Absent for the default device, or the serial of a named device.
using device_selector = std::optional<std::string>;

// "adb <subcommand>" or "adb -s <serial> <subcommand>"; the serial is quoted as a value.
std::string adb_command(const device_selector& device, std::string_view subcommand);

}  // namespace frame
