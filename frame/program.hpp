#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "command.hpp"

// How every program starts, reads its arguments and ends.
namespace frame {

// An argument that was not given.
class too_few_arguments : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The program's arguments; argument 1 is the first after the program name.
class arguments {
public:
    arguments(int argc, char** argv);
    std::size_t count() const { return count_; }
    // Throws too_few_arguments when the argument was not given, value_error when it
    // cannot reach a tool (CR or LF).
    std::string operator[](std::size_t position) const;

private:
    std::size_t count_;
    char** argv_;
};

// The two forms of a device program: n values for the default device, or a serial and then
// the n values for a named one.
struct form {
    DeviceSelector device;
    std::vector<std::string> values;
    // Positions of the arguments read: the serial's (named form), then the values'.
    std::vector<std::size_t> positions() const;
};

// Exactly n arguments are the default form, any other count the named form. Arguments are
// read 1, 2, ... in order, so an error names the first one that is missing or unusable.
form choose_form(const arguments& args, std::size_t n);

// A command line of a run and the positions of the arguments whose values it carries.
struct planned_line {
    std::string text;
    std::vector<std::size_t> carries;
};

// Called with every line of a run before its first command: when any line is too long for
// the command interpreter, throws value_error naming, of the arguments that line carries, the
// one whose quoted text is longest (the first of equals), so that no command runs.
void check_lengths(const arguments& args, const std::vector<planned_line>& lines);

struct program_shape {
    bool banners = false;      // the shared opening and closing banners
    bool pause = false;        // the closing pause
    std::string_view usage;    // the usage text for too few arguments
};

// Runs the body between the shared opening and ending; returns the exit status:
// 0 at the end of a run, 2 for too few or unusable arguments, 1 for a file-system error.
int run_program(const program_shape& shape, int argc, char** argv,
                const std::function<void(const arguments&)>& body);

}  // namespace frame
