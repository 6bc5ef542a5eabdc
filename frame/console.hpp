#pragma once

#include <string_view>

// Console text of every program, through the platform layer: a line end is '\n' plus a flush.
namespace frame {

void write(std::string_view text);
void end_line();
// write(text), then end_line().
void write_line(std::string_view text);
// True when the last text written does not end with a newline.
bool line_open();

void write_opening_banner();
void write_closing_banner();

// The suite's own error and usage lines, and the stand-in interpreter's, go to the error
// stream, after whatever the output stream still holds.
void write_error_line(std::string_view text);

}  // namespace frame
