// devprobe: prints a device report from nine adb queries, each under its own label.
#include <array>
#include <string>
#include <string_view>

#include "frame/program.hpp"
#include "generated/program_row.hpp"

namespace {

// Each query carries its own "echo." and label ahead of the adb line, so the answer lands
// under it. The named form's labels are not all those of the default form.
struct query {
    std::string_view default_label;
    std::string_view named_label;
    std::string_view subcommand;
};

constexpr std::array<query, 9> queries{{
    {"echo.&echo 设备型号：&", "echo.&echo 设备型号&", "shell getprop ro.product.model"},
    {"echo.&echo 设备制造商：&", "echo.&echo 设备制造商&", "shell getprop ro.product.manufacturer"},
    {"echo.&echo Andoid版本：&", "echo.&echo Andoid版本：&", "shell getprop ro.build.version.release"},
    {"echo.&echo CPU信息：&", "echo. & echo CPU信息：&", "shell cat /proc/cpuinfo"},
    {"echo.&echo 内存信息：&", "echo.&echo 内存信息：&", "shell cat /proc/meminfo"},
    {"echo.&echo 存储空间使用状况：&", "echo.&echo 存储空间使用状况：&", "shell df"},
    {"echo.&echo 当前DPI：&", "echo.&echo 当前DPI：&", "shell wm density"},
    {"echo.&echo 屏幕分辨率：&", "echo.&echo 屏幕分辨率：&", "shell wm size"},
    {"echo.&echo 当前电量与充电状态：&", "echo.&echo 当前电量与充电状态：&", "shell dumpsys battery"},
}};

void run_queries(frame::plan& plan, const frame::form& form) {
    for (const query& q : queries)
        plan.run(frame::command_line(form.device ? q.named_label : q.default_label) +
                 frame::adb_command(form.device, q.subcommand));
}

void report_on_default_device(frame::plan& plan, const frame::form& form) {
    plan.write_line("\n======================设备信息======================\n");
    run_queries(plan, form);
    plan.write_line("\n\n======================设备信息======================");
}

void report_on_named_device(frame::plan& plan, const frame::form& form) {
    const std::string title =
        "======================\"" + form.device->text + "\"的设备信息======================\n";
    plan.write_line("\n" + title);
    run_queries(plan, form);
    plan.write_line("\n\n" + title);
}

}  // namespace

int main(int argc, char** argv) {
    const frame::program_shape shape{.pause = true, .row = generated::program_row};
    return frame::run_device_program(shape, argc, argv, 0, report_on_default_device, report_on_named_device);
}
