#include "frame/arguments.hpp"

namespace frame {

value_error line_break_refusal(std::size_t position) {
    return value_error("错误: 第" + std::to_string(position) +
                       "个参数含有回车或换行符，命令解释器无法把它交给工具；没有运行任何命令。");
}

arguments::arguments(int argc, char** argv)
    : count_(argc > 1 ? static_cast<std::size_t>(argc - 1) : 0), argv_(argv) {}

value arguments::operator[](std::size_t position) const {
    if (position < 1 || position > count_) throw too_few_arguments("too few arguments");
    std::string text = argv_[position];
    if (holds_line_break(text)) throw line_break_refusal(position);
    return {text, {{position, text}}};
}

form choose_form(const arguments& args, std::size_t n) {
    form chosen;
    std::size_t next = 1;
    if (args.count() != n) chosen.device = args[next++];
    for (std::size_t i = 0; i < n; ++i) chosen.values.push_back(args[next++]);
    return chosen;
}

}  // namespace frame
