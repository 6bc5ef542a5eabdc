#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/plan.hpp"

namespace {

// The refusal that checking a plan gives for these arguments, with a short line and a line
// carrying them joined; empty when the plan passes.
std::string refusal(const std::vector<std::string>& values, const std::vector<std::size_t>& carries) {
    std::vector<std::string> storage{"prog"};
    storage.insert(storage.end(), values.begin(), values.end());
    std::vector<char*> argv;
    for (std::string& s : storage) argv.push_back(s.data());
    const frame::arguments args(static_cast<int>(argv.size()), argv.data());
    std::string joined;
    for (const std::string& v : values) joined += v;
    frame::plan run;
    run.write_line("text is never measured");
    run.run("adb shell echo ok", carries);
    run.run("adb connect " + frame::as_one_argument(joined), carries);
    try {
        frame::check(run, args);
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
    EXPECT_EQ(refusal({short_part, long_part, long_part + "a"}, {1, 2, 3}), too_long(3));
}
