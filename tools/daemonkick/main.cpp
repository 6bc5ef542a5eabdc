// daemonkick: restarts the adb server. It reads no arguments and does not wait for a key.
#include "command.hpp"
#include "console.hpp"
#include "program.hpp"

int main(int argc, char** argv) {
    const frame::program_shape shape{.banners = false, .pause = false, .usage = {}};
    return frame::run_program(shape, argc, argv, [](const frame::arguments&) {
        frame::write_line("\n重启ADB服务中......\n");
        // The interpreter's '&' starts the server only after the kill has ended, whatever it said.
        frame::run_command("adb kill-server&adb start-server");
        frame::write_line("\nADB服务重启完成！");
    });
}
