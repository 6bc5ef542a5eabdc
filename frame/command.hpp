#pragma once

#include <string>

// Running a command line through the command interpreter.
namespace frame {

// Runs a line and waits for it; returns its status.
int run_command(const std::string& line);
// The interpreter's own "pause" and "cls".
void pause_console();
void clear_console();

}  // namespace frame
