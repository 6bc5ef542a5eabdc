#include "frame/command.hpp"

#include "frame/platform.hpp"

namespace frame {

int run_command(const std::string& line) { return platform::run_command_line(line); }

void pause_console() { run_command("pause"); }

void clear_console() { run_command("cls"); }

}  // namespace frame
