#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// What a POSIX kernel lets a program start with, for the length check of a line.
namespace frame {

// What the kernel takes for one program start: no argument of more than per_argument bytes
// with its terminating zero, and at most total bytes for the file name, the arguments and
// the environment together (each string with its zero, a pointer for each argument and
// variable). environment is what the environment takes of total.
struct exec_limits {
    std::size_t per_argument;
    std::size_t total;
    std::size_t environment;
};

// What a "#!" line at the head of a file puts in place of argv[0], as the kernel reads it:
// the interpreter and at most one argument, the script's file name after them. Empty when
// the head is not a script's.
std::vector<std::string> script_interpreter(std::string_view head);

// Whether each program that the line starts can be given its whole argument vector. find
// gives the file a program is started from, empty when there is none (nothing starts then);
// head gives that file's first bytes, for a script's interpreter line.
bool fits_exec_limits(std::string_view line, const exec_limits& limits,
                      const std::function<std::string(const std::string&)>& find,
                      const std::function<std::string(const std::string&)>& head);

}  // namespace frame
