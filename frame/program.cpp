#include "program.hpp"

#include "console.hpp"
#include "files.hpp"
#include "platform.hpp"
#include "quoting.hpp"

namespace frame {

namespace {

// The refusal of an argument that cannot reach its tool: no command runs.
value_error unusable_argument(std::size_t position, std::string_view reason) {
    return value_error("错误: 第" + std::to_string(position) + "个参数" + std::string(reason) +
                       "；没有运行任何命令。");
}

}  // namespace

arguments::arguments(int argc, char** argv)
    : count_(argc > 1 ? static_cast<std::size_t>(argc - 1) : 0), argv_(argv) {}

std::string arguments::operator[](std::size_t position) const {
    if (position < 1 || position > count_) throw too_few_arguments("too few arguments");
    std::string value = argv_[position];
    if (holds_line_break(value))
        throw unusable_argument(position, "含有回车或换行符，命令解释器无法把它交给工具");
    return value;
}

form choose_form(const arguments& args, std::size_t n) {
    form chosen;
    std::size_t next = 1;
    if (args.count() != n) chosen.device = args[next++];
    for (std::size_t i = 0; i < n; ++i) chosen.values.push_back(args[next++]);
    return chosen;
}

std::vector<std::size_t> form::positions() const {
    std::vector<std::size_t> read;
    for (std::size_t i = 1; i <= values.size() + (device ? 1 : 0); ++i) read.push_back(i);
    return read;
}

void check_lengths(const arguments& args, const std::vector<planned_line>& lines) {
    for (const planned_line& line : lines) {
        if (platform::line_fits(line.text) || line.carries.empty()) continue;
        std::size_t named = line.carries.front();
        std::size_t longest = 0;
        for (std::size_t position : line.carries) {
            std::size_t length = counted_characters(quote_value(args[position]), platform::char_length);
            if (length > longest) {
                longest = length;
                named = position;
            }
        }
        throw unusable_argument(named, "太长，命令解释器无法把它完整交给工具");
    }
}

int run_program(const program_shape& shape, int argc, char** argv,
                const std::function<void(const arguments&)>& body) {
    if (shape.banners) write_opening_banner();
    int status = 0;
    try {
        body(arguments(argc, argv));
    } catch (const too_few_arguments&) {
        if (line_open()) end_line();
        write_error_line(shape.usage);
        status = 2;
    } catch (const value_error& e) {
        if (line_open()) end_line();
        write_error_line(e.what());
        status = 2;
    } catch (const file_system_error& e) {
        if (line_open()) end_line();
        write_error_line(e.what());
        status = 1;
    }
    if (shape.banners) write_closing_banner();
    if (shape.pause) pause_console();
    return status;
}

}  // namespace frame
