// Reads one value a line from standard input and runs "adb <value as quoted> end" for each
// through the platform's command interpreter, so that a test can compare what the stand-in
// received with what was sent. Options pick other rules, to show what they would break:
//   --bytewise      one byte is one character (no code-page lead bytes)
//   --caret-percent '%' escaped by a caret, as for the stand-in interpreter
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>

#include "code_pages.hpp"
#include "frame/console.hpp"
#include "frame/plan.hpp"
#include "frame/platform/code_page.hpp"
#include "frame/platform/process.hpp"
#include "frame/quoting.hpp"

int main(int argc, char** argv) {
    frame::char_length_fn char_length = frame::platform::char_length;
    std::string_view percent = frame::platform::escaped_percent;
    for (int i = 1; i < argc; ++i) {
        std::string_view option = argv[i];
        if (option == "--bytewise") {
            char_length = test_support::single_bytes;
        } else if (option == "--caret-percent") {
            percent = "^%";
        } else {
            frame::write_error_line("roundtrip: unknown option " + std::string(option));
            return 2;
        }
    }
    std::string value;
    while (std::getline(std::cin, value)) {
        if (!value.empty() && value.back() == '\r') value.pop_back();
        frame::run_command("adb " + frame::as_one_argument(value, char_length, percent) + " end");
    }
    return 0;
}
