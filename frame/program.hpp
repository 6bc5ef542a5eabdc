#pragma once

#include <functional>
#include <string_view>

#include "frame/arguments.hpp"
#include "frame/plan.hpp"

// How every program starts and ends.
namespace frame {

struct program_shape {
    bool clear_screen = false;  // "cls" before anything (conchline)
    bool banners = false;       // the shared opening and closing banners
    bool pause = false;         // the closing pause
    std::string_view preface = {};  // written before the arguments are looked at
    std::string_view usage = {};    // the usage text for too few arguments
};

// Writes the shared opening, asks compose for the plan of the run, checks it whole, carries
// it out and writes the shared ending. Returns the exit status: 0 at the end of a run, 2 for
// too few or unusable arguments, 1 for a file-system error.
int run_program(const program_shape& shape, int argc, char** argv,
                const std::function<plan(const arguments&)>& compose);

}  // namespace frame
