#include "frame/command_line.hpp"

#include <algorithm>

#include "frame/quoting.hpp"

namespace frame {

namespace {

bool before(const argument& held, std::size_t position) { return held.position < position; }

// In the order of the arguments, so that the first of equals is the first argument.
void merge(std::vector<argument>& into, const std::vector<argument>& arguments) {
    for (const argument& a : arguments) {
        const auto at = std::lower_bound(into.begin(), into.end(), a.position, before);
        if (at == into.end() || at->position != a.position) into.insert(at, a);
    }
}

}  // namespace

value operator+(value joined, std::string_view literal) {
    joined.text += literal;
    return joined;
}

value operator+(value joined, const value& more) {
    joined.text += more.text;
    merge(joined.from, more.from);
    return joined;
}

piece as_one_argument(const value& v, char_length_fn char_length) {
    return {as_one_argument(v.text, char_length), v.from};
}

command_line& command_line::operator+=(std::string_view literal) {
    text_ += literal;
    return *this;
}

command_line& command_line::operator+=(const piece& p) {
    text_ += p.text;
    merge(carries_, p.carries);
    return *this;
}

command_line& command_line::operator+=(const command_line& more) {
    text_ += more.text_;
    merge(carries_, more.carries_);
    return *this;
}

}  // namespace frame
