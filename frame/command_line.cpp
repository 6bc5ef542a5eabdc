#include "frame/command_line.hpp"

#include <algorithm>

#include "frame/quoting.hpp"

namespace frame {

namespace {

void merge(std::vector<argument>& into, const std::vector<argument>& arguments) {
    for (const argument& a : arguments) {
        const auto at = std::lower_bound(into.begin(), into.end(), a.position,
                                         [](const argument& held, std::size_t p) { return held.position < p; });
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
    record(p.carries);
    return *this;
}

command_line& command_line::operator+=(const command_line& more) {
    text_ += more.text_;
    record(more.carries_);
    return *this;
}

void command_line::record(const std::vector<argument>& arguments) { merge(carries_, arguments); }

}  // namespace frame
