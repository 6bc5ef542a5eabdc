#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "frame/command_line.hpp"
#include "frame/quoting.hpp"

// A run as a plan: everything a program writes and runs, composed before anything happens,
// checked whole, then carried out as it stands. No step composes a line of its own.
namespace frame {

// The statuses of the lines run so far, in the order of the plan, for a step that decides on
// them (the signing's verdict).
using line_statuses = std::vector<int>;

class plan {
public:
    // A step between the lines: what lies outside the interpreter, such as a file step.
    using step_fn = std::function<void(const line_statuses&)>;

    void write(std::string text);
    void end_line();
    // write(text), then end_line().
    void write_line(std::string text);
    // Returns the line's number, its index in line_statuses.
    std::size_t run(command_line command);
    void step(step_fn action);

    const std::vector<command_line>& lines() const { return lines_; }
    // Carries out the steps in order, each line through run_line (the interpreter, but in tests).
    using line_runner = std::function<int(const std::string& line)>;
    void carry_out() const;
    void carry_out(const line_runner& run_line) const;

private:
    struct text {
        std::string value;
    };
    struct line_end {};
    struct line {
        std::size_t number;
    };
    std::vector<std::variant<text, line_end, line, step_fn>> steps_;
    std::vector<command_line> lines_;
};

// A signal that arrived while the run held it: the run stops, puts back what it set aside,
// and the program then ends as the signal asks.
struct interrupted {
    int signal_number;
    std::string error = {};  // an error that came while the signal was held, said before the end
};

// Runs a line through the command interpreter and waits for it; returns its status. What
// carry_out runs each line with.
int run_command(const std::string& line);

// The refusal of an argument that makes a line too long for the interpreter.
value_error too_long_refusal(std::size_t position);

// Called with the whole plan before its first step: when any line is too long for the
// command interpreter, throws too_long_refusal naming, of the arguments that line carries,
// the one whose quoted text is longest (the first of equals), so that nothing runs.
void check(const plan& planned);

}  // namespace frame
