#include "frame/adb_command.hpp"

#include "frame/quoting.hpp"

namespace frame {

std::string adb_command(const device_selector& device, std::string_view subcommand) {
    std::string line = "adb ";
    if (device) {
        line += "-s ";
        line += as_one_argument(*device);
        line += ' ';
    }
    line += subcommand;
    return line;
}

std::string device_shell_word(std::string_view value) {
    constexpr std::string_view safe =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789@%+=:,./_-";
    if (!value.empty() && value.find_first_not_of(safe) == std::string_view::npos) return std::string(value);
    std::string word = "'";
    for (char c : value) {
        if (c == '\'') word += "'\\''";
        else word += c;
    }
    return word + "'";
}

}  // namespace frame
