// airtether: asks adb to connect to a device over the network. The target is argument 1
// followed directly by argument 2, so the caller decides where the separator goes.
#include "command.hpp"
#include "console.hpp"
#include "program.hpp"
#include "quoting.hpp"

#include <string>

namespace {

// The joined text is one value: quoting the parts apart could split the target.
std::string connect_command(const std::string& target) {
    return "adb connect " + frame::quote_value(target);
}

void connect_to_device(const std::string& target) {
    frame::write_line("\n尝试连接到" + target + "中(注意:可能不适用于Android11及以上的设备)......\n");
    frame::run_command(connect_command(target));
    frame::end_line();
}

}  // namespace

int main(int argc, char** argv) {
    const frame::program_shape shape{
        .banners = true, .pause = true, .usage = "用法: airtether <目标前半部分> <目标后半部分>\n"
                                         "例如: airtether 192.0.2.10 :5555"};
    return frame::run_program(shape, argc, argv, [](const frame::arguments& args) {
        const std::string first_part = args[1];
        const std::string second_part = args[2];
        const std::string target = first_part + second_part;
        frame::check_lengths(args, {{connect_command(target), {1, 2}}});
        connect_to_device(target);
    });
}
