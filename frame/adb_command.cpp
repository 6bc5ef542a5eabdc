#include "frame/adb_command.hpp"

#include "frame/quoting.hpp"

namespace frame {

std::string adb_command(const device_selector& device, std::string_view subcommand) {
    std::string line = "adb ";
    if (device) {
        line += "-s ";
        line += quote_value(*device);
        line += ' ';
    }
    line += subcommand;
    return line;
}

}  // namespace frame
