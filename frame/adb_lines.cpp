#include "frame/adb_lines.hpp"

namespace frame {

command_line adb_command(const device_selector& device, std::string_view subcommand) {
    command_line line("adb ");
    if (device) line = line + "-s " + *device + " ";
    return line + subcommand;
}

std::string device_shell_word(std::string_view value) {
    constexpr std::string_view safe =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789@%+=:,./_-";
    if (!value.empty() && value.find_first_not_of(safe) == std::string_view::npos) return std::string(value);
    std::string word = "'";
    for (char c : value) {
        if (c == '\'')
            word += "'\\''";
        else
            word += c;
    }
    return word + "'";
}

value device_shell_word(const value& v) { return {device_shell_word(std::string_view(v.text)), v.from}; }

}  // namespace frame
