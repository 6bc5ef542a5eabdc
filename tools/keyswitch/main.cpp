// keyswitch: activates an input method on the default or a named device: enable, then set.
#include <string>

#include "frame/program.hpp"
#include "generated/program_row.hpp"

namespace {

// set runs whatever enable reported; one line end keeps their outputs apart.
void enable_then_set(frame::plan& plan, const frame::form& form) {
    const frame::value id = frame::device_shell_word(form.values[0]);
    plan.run(frame::adb_command(form.device, "shell ime enable ") + id);
    plan.end_line();
    plan.run(frame::adb_command(form.device, "shell ime set ") + id);
}

void activate_on_default_device(frame::plan& plan, const frame::form& form) {
    plan.write_line("\n尝试激活输入法: \"" + form.values[0].text + "\"\n");
    enable_then_set(plan, form);
}

void activate_on_named_device(frame::plan& plan, const frame::form& form) {
    plan.write_line("\n尝试激活设备\"" + form.device->text + "\"的输入法: \"" + form.values[0].text + "\"\n");
    enable_then_set(plan, form);
}

}  // namespace

int main(int argc, char** argv) {
    const frame::program_shape shape{.banners = true, .pause = true, .row = generated::program_row};
    return frame::run_device_program(shape, argc, argv, 1, activate_on_default_device,
                                     activate_on_named_device);
}
