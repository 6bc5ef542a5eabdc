#pragma once

#include <optional>
#include <string>
#include <string_view>

// Command lines for the tools, run through the command interpreter.
namespace frame {

// Absent for the default device, or the serial of a named device.
using DeviceSelector = std::optional<std::string>;

// "adb <subcommand>" or "adb -s <serial> <subcommand>"; the serial is quoted as a value.
std::string adb_command(const DeviceSelector& device, std::string_view subcommand);

// Runs a line through the command interpreter and waits for it; returns its status.
int run_command(const std::string& line);
void pause_console();
void clear_console();

}  // namespace frame
