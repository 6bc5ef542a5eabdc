#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform.hpp"

// Values in a command line: each reaches its tool as exactly one argument.
namespace frame {

// A value that no command may run with (status 2): one that cannot be carried through the
// command interpreter (CR or LF, or a line too long for it), or one a program refuses itself.
class value_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Byte length of the character at the start of text; lets tests run the code-page rules.
using CharLength = std::size_t (*)(std::string_view text);

// Calls visit(offset, character) for each character of text, a character being one or two
// bytes, so that no trail byte is ever taken for an ASCII character.
template <typename Visit>
void for_each_char(std::string_view text, CharLength char_length, Visit visit) {
    for (std::size_t i = 0; i < text.size();) {
        std::size_t n = char_length(text.substr(i));
        if (n < 1 || i + n > text.size()) n = 1;
        visit(i, text.substr(i, n));
        i += n;
    }
}

bool holds_line_break(std::string_view value);

// Characters of a line as Windows' command interpreter counts them: a double-byte
// character once.
std::size_t counted_characters(std::string_view line, CharLength char_length);

// Text of a value in a command line: it reaches its tool as exactly one argument and
// starts no second command. Throws value_error for CR or LF. The parameters let tests
// run another platform's rules: character widths and the text that stands for a '%'.
std::string quote_value(std::string_view value);
std::string quote_value(std::string_view value, CharLength char_length,
                        std::string_view percent = platform::escaped_percent);

// Puts a caret before each character the command interpreter treats specially (and writes
// '%' as percent), so that already quoted text stays inert when it holds '"', '%' or '!'.
std::string escape_for_interpreter(std::string_view quoted, CharLength char_length,
                                   std::string_view percent = platform::escaped_percent);

}  // namespace frame
