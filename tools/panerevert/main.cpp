// panerevert: resets the display size (wm size reset) of the default device or of a named one.
#include <string>

#include "frame/program.hpp"
#include "generated/program_row.hpp"

namespace {

// The default form says what it does first; the named form reports after the command.
void reset_size_on_default_device(frame::plan& plan, const frame::form&) {
    plan.write_line("\n重置设备分辨率。");
    plan.run(frame::adb_command(std::nullopt, "shell wm size reset"));
}

void reset_size_on_named_device(frame::plan& plan, const frame::form& form) {
    plan.run(frame::adb_command(form.device, "shell wm size reset"));
    plan.write_line("\n重置设备\"" + form.device->text + "\"的分辨率。\n");
}

}  // namespace

int main(int argc, char** argv) {
    return frame::run_device_program({.row = generated::program_row}, argc, argv, 0,
                                     reset_size_on_default_device, reset_size_on_named_device);
}
