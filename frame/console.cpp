#include "frame/console.hpp"

#include "frame/platform/console.hpp"

namespace frame {

namespace {
bool open_line = false;
}

void write(std::string_view text) {
    if (text.empty()) return;
    platform::write_text(platform::stream::out, text);
    open_line = text.back() != '\n';
}

void end_line() {
    platform::write_text(platform::stream::out, "\n");
    platform::flush_text(platform::stream::out);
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
    platform::flush_text(platform::stream::out);
    platform::write_text(platform::stream::err, text);
    platform::write_text(platform::stream::err, "\n");
    platform::flush_text(platform::stream::err);
}

}  // namespace frame
