#pragma once

#include <functional>
#include <string_view>

#include "frame/arguments.hpp"
#include "frame/plan.hpp"

// How every program starts and ends.
namespace frame {

// What a program says of itself (its row in tools/programs.tsv), for --help and --version.
struct program_row {
    std::string_view name;
    std::string_view job_en;
    std::string_view job_zh;
    std::string_view synopsis;
    std::string_view usage;  // written for too few arguments; empty where none can be too few
    std::string_view version;
};

struct program_shape {
    bool clear_screen = false;      // "cls" before anything (conchline)
    bool banners = false;           // the shared opening and closing banners
    bool pause = false;             // the closing pause
    std::string_view preface = {};  // written before the arguments are looked at
    program_row row = {};
};

// With --help (or /? on Windows) or --version as the first argument, exactly, writes the
// usage, the job and where the full description is, or the version, and runs nothing.
// Otherwise writes the shared opening, asks compose for the plan of the run, checks it whole, carries
// it out and writes the shared ending. Returns the exit status: 0 at the end of a run, 2 for
// too few or unusable arguments, 1 for a file-system error.
int run_program(const program_shape& shape, int argc, char** argv,
                const std::function<plan(const arguments&)>& compose);

// Adds the steps of one form to the plan.
using form_steps = void (*)(plan& into, const form& chosen);

// run_program for a program with a default and a named form: exactly n arguments compose
// on_default, more compose on_named (choose_form).
int run_device_program(const program_shape& shape, int argc, char** argv, std::size_t n,
                       form_steps on_default, form_steps on_named);

}  // namespace frame
