// paneset: sets the display size (wm size WxH) of the default device or of a named one.
#include <string>

#include "frame/program.hpp"
#include "generated/program_row.hpp"

namespace {

// Width, "x" and height make one argument of wm size, so they are quoted together.
void set_size(frame::plan& plan, const frame::form& form) {
    const frame::value size = form.values[0] + "x" + form.values[1];
    plan.run(frame::adb_command(form.device, "shell wm size ") + frame::device_shell_word(size));
}

std::string size_text(const frame::form& form) {
    return "\n\n宽:" + form.values[0].text + "\n高:" + form.values[1].text;
}

void set_size_on_default_device(frame::plan& plan, const frame::form& form) {
    set_size(plan, form);
    plan.write_line("\n更改分辨率为" + size_text(form));
}

void set_size_on_named_device(frame::plan& plan, const frame::form& form) {
    set_size(plan, form);
    plan.write_line("\n更改指定设备\"" + form.device->text + "\"的分辨率为" + size_text(form));
}

}  // namespace

int main(int argc, char** argv) {
    const frame::program_shape shape{.row = generated::program_row};
    return frame::run_device_program(shape, argc, argv, 2, set_size_on_default_device,
                                     set_size_on_named_device);
}
