#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "frame/command_line.hpp"

// The one place an adb command line is composed.
namespace frame {

// Absent for the default device, or the serial of a named device.
using device_selector = std::optional<value>;

// "adb <subcommand>" or "adb -s <serial> <subcommand>"; the serial goes in as a value. Values
// of the subcommand follow the line it returns.
command_line adb_command(const device_selector& device, std::string_view subcommand);

// A value as one word for the device's shell, which adb hands the words of an "adb shell"
// line joined by blanks: a value holding any character outside A-Za-z0-9@%+=:,./_- goes in
// single quotes (each ' as '\''), and so does the empty value, so that it is still one word;
// an ordinary value stands as typed. Put the result in a line as any value.
std::string device_shell_word(std::string_view value);
value device_shell_word(const value& v);

}  // namespace frame
