#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program.hpp"
#include "quoting.hpp"

namespace {

// The message of check_lengths for these arguments and one line carrying them joined.
std::string refusal(const std::vector<std::string>& values, const std::vector<std::size_t>& carries) {
    std::vector<std::string> storage{"prog"};
    storage.insert(storage.end(), values.begin(), values.end());
    std::vector<char*> argv;
    for (std::string& s : storage) argv.push_back(s.data());
    const frame::arguments args(static_cast<int>(argv.size()), argv.data());
    std::string joined;
    for (const std::string& v : values) joined += v;
    try {
        frame::check_lengths(args, {{"adb shell echo ok", carries}, {"adb connect " + frame::quote_value(joined), carries}});
    } catch (const frame::value_error& e) {
        return e.what();
    }
    return "";
}

std::string too_long(int position) {
    return "错误: 第" + std::to_string(position) + "个参数太长，命令解释器无法把它完整交给工具；没有运行任何命令。";
}

}  // namespace

TEST(CheckLengths, NamesTheLongestArgumentOfTheLineTooLong) {
    // 200,000 characters is past the limit of every platform, 100 within all.
    const std::string long_part(100000, 'a'), short_part(100, 'b');
    EXPECT_EQ(refusal({short_part, short_part}, {1, 2}), "");
    EXPECT_EQ(refusal({long_part + long_part, short_part}, {1, 2}), too_long(1));
    EXPECT_EQ(refusal({short_part, long_part + long_part}, {1, 2}), too_long(2));
    EXPECT_EQ(refusal({long_part, long_part}, {1, 2}), too_long(1));  // the first of equals
    EXPECT_EQ(refusal({short_part, long_part, long_part + "a"}, {1, 2, 3}), too_long(3));
}
