#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/adb_lines.hpp"
#include "frame/arguments.hpp"
#include "frame/plan.hpp"

namespace {

// The refusal that checking a plan gives for these arguments, with a short line and a line
// carrying the arguments at joined, joined into one value; empty when the plan passes.
std::string refusal(const std::vector<std::string>& values, const std::vector<std::size_t>& joined) {
    std::vector<std::string> storage{"prog"};
    storage.insert(storage.end(), values.begin(), values.end());
    std::vector<char*> argv;
    for (std::string& s : storage) argv.push_back(s.data());
    const frame::arguments args(static_cast<int>(argv.size()), argv.data());
    frame::value target = args[joined.front()];
    for (std::size_t i = 1; i < joined.size(); ++i) target = target + args[joined[i]];
    frame::plan plan;
    plan.write_line("text is never measured");
    plan.run(frame::command_line("adb shell echo ok"));
    plan.run(frame::adb_command(std::nullopt, "connect ") + target);
    try {
        frame::check(plan);
    } catch (const frame::value_error& e) {
        return e.what();
    }
    return "";
}

std::string too_long(std::size_t position) { return frame::too_long_refusal(position).what(); }

}  // namespace

TEST(CheckPlan, NamesTheLongestArgumentOfTheLineTooLong) {
    // 200,000 characters is past the limit of every platform, 100 within all.
    const std::string long_part(100000, 'a'), short_part(100, 'b');
    EXPECT_EQ(refusal({short_part, short_part}, {1, 2}), "");
    EXPECT_EQ(refusal({long_part + long_part, short_part}, {1, 2}), too_long(1));
    EXPECT_EQ(refusal({short_part, long_part + long_part}, {1, 2}), too_long(2));
    EXPECT_EQ(refusal({long_part, long_part}, {1, 2}), too_long(1));  // the first of equals
    EXPECT_EQ(refusal({long_part, long_part}, {2, 1}), too_long(1));  // in argument order, not the line's
    EXPECT_EQ(refusal({short_part, long_part, long_part + "a"}, {1, 2, 3}), too_long(3));
    // Only what the line carries is named, however long another argument is.
    EXPECT_EQ(refusal({long_part + long_part, long_part + long_part + "a"}, {1}), too_long(1));
}
