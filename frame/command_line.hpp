#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "frame/characters.hpp"
#include "frame/platform/code_page.hpp"

// Command lines as they are composed: literal pieces as they stand, and values, each one
// argument of its tool. A line records the program's arguments that its values were made of,
// so that a line too long for the interpreter can name one of them.
namespace frame {

// One of the program's arguments, as it was given; argument 1 is the first after the
// program name.
struct argument {
    std::size_t position = 0;
    std::string text;
    bool operator==(const argument&) const = default;
};

// Text that goes into a command line as one argument of its tool, and the arguments it was
// made of: the one it is, the parts' for a joined value, the source's for a derived one, none
// for a text of the program's own (value{text}).
struct value {
    std::string text;
    std::vector<argument> from = {};
    bool operator==(const value&) const = default;
};

// Joining: still one argument, made of the arguments of both parts.
value operator+(value joined, std::string_view literal);
value operator+(value joined, const value& more);

// A value's text as it stands in a line, and the arguments it carries there.
struct piece {
    std::string text;
    std::vector<argument> carries;
};

// The value as one argument of its tool (as_one_argument of its text).
piece as_one_argument(const value& v, char_length_fn char_length = platform::char_length);

class command_line {
public:
    command_line() = default;
    explicit command_line(std::string_view literal) : text_(literal) {}

    const std::string& text() const { return text_; }
    // The arguments its values were made of, in the order of their positions, each once.
    const std::vector<argument>& carries() const { return carries_; }

    command_line& operator+=(std::string_view literal);
    command_line& operator+=(const piece& p);
    command_line& operator+=(const value& v) { return *this += as_one_argument(v); }
    command_line& operator+=(const command_line& more);

private:
    std::string text_;
    std::vector<argument> carries_;
};

inline command_line operator+(command_line line, std::string_view literal) { return line += literal; }
inline command_line operator+(command_line line, const piece& p) { return line += p; }
inline command_line operator+(command_line line, const value& v) { return line += v; }
inline command_line operator+(command_line line, const command_line& more) { return line += more; }

}  // namespace frame
