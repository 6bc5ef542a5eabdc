// daemonkick: restarts the adb server. It reads no arguments and does not wait for a key.
#include "frame/program.hpp"
#include "generated/program_row.hpp"

int main(int argc, char** argv) {
    return frame::run_program({.row = generated::program_row}, argc, argv, [](const frame::arguments&) {
        frame::plan plan;
        plan.write_line("\n重启ADB服务中......\n");
        // The interpreter's '&' starts the server only after the kill has ended, whatever it said.
        plan.run(frame::adb_command(std::nullopt, "kill-server") + "&" +
                 frame::adb_command(std::nullopt, "start-server"));
        plan.write_line("\nADB服务重启完成！");
        return plan;
    });
}
