#pragma once

#include <cstddef>
#include <string_view>

// Narrow text as characters of one or two bytes, below the platform layer and the quoting:
// both count and walk text this way.
namespace frame {

// Byte length of the character at the start of text; lets tests run the code-page rules.
using char_length_fn = std::size_t (*)(std::string_view text);

// Calls visit(offset, character) for each character of text, a character being one or two
// bytes, so that no trail byte is ever taken for an ASCII character.
template <typename Visit>
void for_each_char(std::string_view text, char_length_fn char_length, Visit visit) {
    for (std::size_t i = 0; i < text.size();) {
        std::size_t n = char_length(text.substr(i));
        if (n < 1 || i + n > text.size()) n = 1;
        visit(i, text.substr(i, n));
        i += n;
    }
}

// Characters of a line as Windows' command interpreter counts them: a double-byte
// character once.
inline std::size_t counted_characters(std::string_view line, char_length_fn char_length) {
    std::size_t count = 0;
    for_each_char(line, char_length, [&](std::size_t, std::string_view) { ++count; });
    return count;
}

}  // namespace frame
