#include "command.hpp"

#include "platform.hpp"
#include "quoting.hpp"

namespace frame {

std::string adb_command(const DeviceSelector& device, std::string_view subcommand) {
    std::string line = "adb ";
    if (device) {
        line += "-s ";
        line += quote_value(*device);
        line += ' ';
    }
    line += subcommand;
    return line;
}

int run_command(const std::string& line) { return platform::run_command_line(line); }

void pause_console() { run_command("pause"); }

void clear_console() { run_command("cls"); }

}  // namespace frame
