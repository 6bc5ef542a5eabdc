#include "console.hpp"

#include <cstdio>

namespace frame {

namespace {
bool open_line = false;
}

void write(std::string_view text) {
    if (text.empty()) return;
    std::fwrite(text.data(), 1, text.size(), stdout);
    open_line = text.back() != '\n';
}

void end_line() {
    std::fputc('\n', stdout);
    std::fflush(stdout);
    open_line = false;
}

void write_line(std::string_view text) {
    write(text);
    end_line();
}

bool line_open() { return open_line; }

void write_opening_banner() {
    write_line("\n================================开始================================\n");
}

void write_closing_banner() {
    write_line("\n\n================================结束================================");
}

void write_error_line(std::string_view text) {
    std::fflush(stdout);
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

}  // namespace frame
