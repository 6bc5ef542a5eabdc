#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The language of the Windows command interpreter, as far as the suite speaks it, for platforms
// without it; process_posix.cpp runs what it reads.
namespace frame::interpreter_syntax {

// A line that uses more of the interpreter's language than the suite speaks.
class syntax_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Splits a line at the interpreter's '&'; carets outside quotes are removed, quotes kept.
std::vector<std::string> split_commands(std::string_view line);

// The Microsoft C runtime's rules for turning a command's text into an argument vector.
std::vector<std::string> parse_arguments(std::string_view command);

enum class builtin { none, echo, pause, cls };

struct classified {
    builtin kind = builtin::none;
    std::string echo_text;  // what echo writes before its newline
};

classified classify(std::string_view command);

}  // namespace frame::interpreter_syntax
