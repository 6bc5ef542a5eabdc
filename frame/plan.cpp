#include "frame/plan.hpp"

#include "frame/console.hpp"
#include "frame/platform/code_page.hpp"
#include "frame/platform/process.hpp"

namespace frame {

void plan::write(std::string value) { steps_.emplace_back(text{std::move(value)}); }

void plan::end_line() { steps_.emplace_back(line_end{}); }

void plan::write_line(std::string value) {
    write(std::move(value));
    end_line();
}

std::size_t plan::run(command_line command) {
    lines_.push_back(std::move(command));
    steps_.emplace_back(line{lines_.size() - 1});
    return lines_.size() - 1;
}

void plan::step(step_fn action) { steps_.emplace_back(std::move(action)); }

int run_command(const std::string& line) { return platform::run_command_line(line); }

void plan::carry_out() const { carry_out(run_command); }

void plan::carry_out(const line_runner& run_line) const {
    line_statuses statuses;
    for (const auto& s : steps_) {
        if (const auto* t = std::get_if<text>(&s))
            frame::write(t->value);
        else if (std::holds_alternative<line_end>(s))
            frame::end_line();
        else if (const auto* l = std::get_if<line>(&s))
            statuses.push_back(run_line(lines_[l->number].text()));
        else
            std::get<step_fn>(s)(statuses);
    }
}

value_error too_long_refusal(std::size_t position) {
    return value_error("错误: 第" + std::to_string(position) +
                       "个参数太长，命令解释器无法把它完整交给工具；没有运行任何命令。");
}

void check(const plan& planned) {
    for (const command_line& line : planned.lines()) {
        if (platform::line_fits(line.text()) || line.carries().empty()) continue;
        std::size_t named = line.carries().front().position;
        std::size_t longest = 0;
        for (const argument& carried : line.carries()) {
            const std::size_t length =
                counted_characters(as_one_argument(carried.text), platform::char_length);
            if (length > longest) {
                longest = length;
                named = carried.position;
            }
        }
        throw too_long_refusal(named);
    }
}

}  // namespace frame
