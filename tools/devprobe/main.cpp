// devprobe: prints a device report from nine adb queries, each under its own label.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "command.hpp"
#include "console.hpp"
#include "program.hpp"
#include "quoting.hpp"

namespace {

// Each query carries its own "echo." and label, so the answer lands under it. The named
// texts go around the serial; their labels are not all those of the default lines.
struct query {
    std::string_view default_line;
    std::string_view before_serial;
    std::string_view after_serial;
};

constexpr std::array<query, 9> queries{{
    {"echo.&echo 设备型号：&adb shell getprop ro.product.model",
     "echo.&echo 设备型号&adb -s ", " shell getprop ro.product.model"},
    {"echo.&echo 设备制造商：&adb shell getprop ro.product.manufacturer",
     "echo.&echo 设备制造商&adb -s ", " shell getprop ro.product.manufacturer"},
    {"echo.&echo Andoid版本：&adb shell getprop ro.build.version.release",
     "echo.&echo Andoid版本：&adb -s ", " shell getprop ro.build.version.release"},
    {"echo.&echo CPU信息：&adb shell cat /proc/cpuinfo",
     "echo. & echo CPU信息：&adb -s ", " shell cat /proc/cpuinfo"},
    {"echo.&echo 内存信息：&adb shell cat /proc/meminfo",
     "echo.&echo 内存信息：&adb -s ", " shell cat /proc/meminfo"},
    {"echo.&echo 存储空间使用状况：&adb shell df",
     "echo.&echo 存储空间使用状况：&adb -s ", " shell df"},
    {"echo.&echo 当前DPI：&adb shell wm density",
     "echo.&echo 当前DPI：&adb -s ", " shell wm density"},
    {"echo.&echo 屏幕分辨率：&adb shell wm size",
     "echo.&echo 屏幕分辨率：&adb -s ", " shell wm size"},
    {"echo.&echo 当前电量与充电状态：&adb shell dumpsys battery",
     "echo.&echo 当前电量与充电状态：&adb -s ", " shell dumpsys battery"},
}};

void report_on_default_device() {
    frame::write_line("\n======================设备信息======================\n");
    for (const query& q : queries) frame::run_command(std::string(q.default_line));
    frame::write_line("\n\n======================设备信息======================");
}

using named_lines = std::array<std::string, queries.size()>;

named_lines lines_for(const std::string& serial) {
    const std::string quoted = frame::quote_value(serial);
    named_lines lines;
    for (std::size_t i = 0; i < queries.size(); ++i)
        lines[i] = std::string(queries[i].before_serial) + quoted +
                   std::string(queries[i].after_serial);
    return lines;
}

void report_on_named_device(const std::string& serial, const named_lines& lines) {
    const std::string title = "======================\"" + serial + "\"的设备信息======================\n";
    frame::write_line("\n" + title);
    for (const std::string& line : lines) frame::run_command(line);
    frame::write_line("\n\n" + title);
}

}  // namespace

int main(int argc, char** argv) {
    const frame::program_shape shape{.banners = false, .pause = true, .usage = {}};
    return frame::run_program(shape, argc, argv, [](const frame::arguments& args) {
        const frame::form form = frame::choose_form(args, 0);
        if (!form.device) {
            report_on_default_device();
            return;
        }
        const named_lines lines = lines_for(*form.device);
        std::vector<frame::planned_line> planned;
        for (const std::string& line : lines) planned.push_back({line, form.positions()});
        frame::check_lengths(args, planned);
        report_on_named_device(*form.device, lines);
    });
}
