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

bool line_open() { return open_line; }

void write_opening_banner() {
    write("\n================================开始================================\n");
    end_line();
}

void write_closing_banner() {
    write("\n\n================================结束================================");
    end_line();
}

void write_error_line(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

}  // namespace frame
