#include "frame/quoting.hpp"

#include "frame/platform/code_page.hpp"

namespace frame {

namespace {

constexpr std::string_view interpreter_specials = "&|<>()^%!\"";

bool is_one_of(char c, std::string_view set) { return set.find(c) != std::string_view::npos; }

// Double quotes around the value for the C runtime's argument rules.
std::string quote_for_runtime(std::string_view value, char_length_fn char_length) {
    std::string out = "\"";
    std::size_t backslashes = 0;
    for_each_char(value, char_length, [&](std::size_t, std::string_view c) {
        if (c == "\\") {
            ++backslashes;
        } else if (c == "\"") {
            out.append(backslashes + 1, '\\');
            backslashes = 0;
        } else {
            backslashes = 0;
        }
        out.append(c);
    });
    out.append(backslashes, '\\');
    out += '"';
    return out;
}

}  // namespace

bool holds_line_break(std::string_view value) {
    return value.find_first_of("\r\n") != std::string_view::npos;
}

std::string escape_for_interpreter(std::string_view quoted, char_length_fn char_length,
                                   std::string_view percent) {
    std::string out;
    for_each_char(quoted, char_length, [&](std::size_t, std::string_view c) {
        if (c == "%") {
            out += percent;
            return;
        }
        if (c.size() == 1 && is_one_of(c[0], interpreter_specials)) out += '^';
        out.append(c);
    });
    return out;
}

std::string as_one_argument(std::string_view value, char_length_fn char_length, std::string_view percent) {
    if (holds_line_break(value)) throw value_error("a value holds a carriage return or line feed");
    if (value.empty()) return "\"\"";

    bool plain = true;
    bool needs_carets = false;
    for_each_char(value, char_length, [&](std::size_t, std::string_view c) {
        if (c.size() != 1) return;
        if (c[0] == ' ' || c[0] == '\t' || is_one_of(c[0], interpreter_specials)) plain = false;
        if (is_one_of(c[0], "\"%!")) needs_carets = true;
    });
    if (plain) return std::string(value);

    std::string quoted = quote_for_runtime(value, char_length);
    return needs_carets ? escape_for_interpreter(quoted, char_length, percent) : quoted;
}

std::string as_one_argument(std::string_view value) { return as_one_argument(value, platform::char_length); }

}  // namespace frame
