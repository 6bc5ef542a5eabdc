#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include "frame/characters.hpp"
#include "frame/platform/process.hpp"

// Values in a command line: each reaches its tool as exactly one argument.
namespace frame {

// A value that no command may run with (status 2): one that cannot be carried through the
// command interpreter (CR or LF, or a line too long for it), or one a program refuses itself.
class value_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

bool holds_line_break(std::string_view value);

// How every value goes into a command line (an argument, a path the suite found): as typed
// when it is plain, else quoted, so that it reaches its tool as exactly one argument and
// starts no second command. Throws value_error for CR or LF. The parameters let tests run
// another platform's rules: character widths and the text that stands for a '%'.
std::string as_one_argument(std::string_view value);
std::string as_one_argument(std::string_view value, char_length_fn char_length,
                            std::string_view percent = platform::escaped_percent);

// Puts a caret before each character the command interpreter treats specially (and writes
// '%' as percent), so that already quoted text stays inert when it holds '"', '%' or '!'.
std::string escape_for_interpreter(std::string_view quoted, char_length_fn char_length,
                                   std::string_view percent = platform::escaped_percent);

}  // namespace frame
