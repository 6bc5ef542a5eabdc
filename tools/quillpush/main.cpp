// quillpush: signs an APK with the test key and installs the signed package on the default
// device or on the device with the given serial.
#include <string>

#include "frame/program.hpp"
#include "generated/program_row.hpp"
#include "install/install.hpp"
#include "signing/file_steps.hpp"
#include "signing/names.hpp"
#include "signing/paths.hpp"
#include "signing/signing.hpp"

namespace {

const std::string signed_package = signing::signed_package();
const std::string signed_signature = signing::signature_of(signed_package);
const signing::file_steps steps = signing::real_file_steps();

// The signed package is quillpush's own scratch file, and apksigner writes its v4 signature
// beside it. Removed before signing too, so that a failed signing cannot install an old one.
void remove_signed_package(const frame::line_statuses&) {
    steps.remove(signed_package);
    steps.remove(signed_signature);
}

// With an .idsig beside the package, current adb installs incrementally and returns before it
// has read the whole file, which is removed right after the install.
void remove_v4_signature(const frame::line_statuses&) { steps.remove(signed_signature); }

// Signing would remove the package before it is read, and the install would find it gone.
void refuse_scratch_file(const std::string& package) {
    if (steps.same_file(package, signed_package) || steps.same_file(package, signed_signature))
        throw frame::value_error("错误: APK路径\"" + package +
                                 "\"是本程序自己的临时文件，签名前后都会被删除；没有运行任何命令。");
}

// Everything before the install line, which the form chooses.
void sign_into_scratch(frame::plan& plan, const frame::form& form) {
    refuse_scratch_file(form.values[0].text);
    const signing::signing_paths paths = signing::derive_paths(form.values[0], frame::value{signed_package});
    // Another run in this folder may be about to install the signed package.
    signing::lock_scratch(plan, paths, steps);
    plan.step(remove_signed_package);
    signing::sign_package(plan, paths, steps);
    plan.step(remove_v4_signature);
}

void sign_and_install_on_default_device(frame::plan& plan, const frame::form& form) {
    plan.write(form.values[0].text + "\"。");
    sign_into_scratch(plan, form);
    install::install_on_default_device(plan, frame::value{signed_package});
    plan.step(remove_signed_package);
}

void sign_and_install_on_named_device(frame::plan& plan, const frame::form& form) {
    plan.write(form.values[0].text + "\"到指定设备\"" + form.device->text + "\"。");
    sign_into_scratch(plan, form);
    install::install_on_named_device(plan, *form.device, frame::value{signed_package});
    plan.step(remove_signed_package);
}

}  // namespace

int main(int argc, char** argv) {
    const frame::program_shape shape{
        .banners = true, .pause = true, .preface = "\n开始签名并安装\"", .row = generated::program_row};
    return frame::run_device_program(shape, argc, argv, 1, sign_and_install_on_default_device,
                                     sign_and_install_on_named_device);
}
