#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "frame/adb_lines.hpp"
#include "frame/command_line.hpp"
#include "frame/quoting.hpp"

// A program's arguments and the two forms of a device program.
namespace frame {

// An argument that was not given.
class too_few_arguments : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The refusal of an argument that holds a line break: no command runs.
value_error line_break_refusal(std::size_t position);

// The program's arguments; argument 1 is the first after the program name.
class arguments {
public:
    arguments(int argc, char** argv);
    std::size_t count() const { return count_; }
    // The argument as a value made of itself, so that a line it goes into carries it.
    // Throws too_few_arguments when the argument was not given, value_error when it
    // cannot reach a tool (CR or LF).
    value operator[](std::size_t position) const;

private:
    std::size_t count_;
    char** argv_;
};

// The two forms of a device program: n values for the default device, or a serial and then
// the n values for a named one.
struct form {
    device_selector device;
    std::vector<value> values;
};

// Exactly n arguments are the default form, any other count the named form. Arguments are
// read 1, 2, ... in order, so an error names the first one that is missing or unusable.
form choose_form(const arguments& args, std::size_t n);

}  // namespace frame
