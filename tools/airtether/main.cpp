// airtether: asks adb to connect to a device over the network. The target is argument 1
// followed directly by argument 2, so the caller decides where the separator goes.
#include <string>

#include "frame/program.hpp"
#include "generated/program_row.hpp"

namespace {

// The joined text is one value: quoting the parts apart could split the target.
void connect_to_device(frame::plan& plan, const frame::value& target) {
    plan.write_line("\n尝试连接到" + target.text + "中(注意:可能不适用于Android11及以上的设备)......\n");
    plan.run(frame::adb_command(std::nullopt, "connect ") + target);
    plan.end_line();
}

}  // namespace

int main(int argc, char** argv) {
    const frame::program_shape shape{.banners = true, .pause = true, .row = generated::program_row};
    return frame::run_program(shape, argc, argv, [](const frame::arguments& args) {
        const frame::value first_part = args[1];
        const frame::value second_part = args[2];
        frame::plan plan;
        connect_to_device(plan, first_part + second_part);
        return plan;
    });
}
