// quillpush: signs an APK with the test key and installs the signed package on the default
// device or on the device with the given serial.
#include "console.hpp"
#include "files.hpp"
#include "install.hpp"
#include "platform.hpp"
#include "program.hpp"
#include "quoting.hpp"
#include "signing.hpp"

namespace {

const std::string signed_package = std::string("Dist") + frame::platform::path_separator + "Signed.apk";

// The signed package is quillpush's own scratch file, and apksigner writes its v4 signature
// beside it. Removed before signing too, so that a failed signing cannot install an old one.
void remove_signed_package() {
    frame::remove_file(signed_package);
    frame::remove_file(signed_package + ".idsig");
}

// Signing would remove the package before it is read, and the install would find it gone.
void refuse_scratch_file(const std::string& package) {
    if (frame::same_file(package, signed_package) || frame::same_file(package, signed_package + ".idsig"))
        throw frame::value_error("错误: APK路径\"" + package +
                                 "\"是本程序自己的临时文件，签名前后都会被删除；没有运行任何命令。");
}

void sign_and_install_on_default_device(const std::string& package) {
    frame::write(package + "\"。");
    remove_signed_package();
    signing::sign_package(package, signed_package);
    install::install_on_default_device(signed_package);
    remove_signed_package();
}

void sign_and_install_on_named_device(const std::string& serial, const std::string& package) {
    frame::write(package + "\"到指定设备\"" + serial + "\"。");
    remove_signed_package();
    signing::sign_package(package, signed_package);
    install::install_on_named_device(serial, signed_package);
    remove_signed_package();
}

}  // namespace

int main(int argc, char** argv) {
    const frame::program_shape shape{
        .banners = true, .pause = true, .usage = "用法: quillpush [设备序列号] <APK路径>"};
    return frame::run_program(shape, argc, argv, [](const frame::arguments& args) {
        frame::write("\n开始签名并安装\"");
        const frame::form form = frame::choose_form(args, 1);
        const std::size_t package = form.positions().back();
        const signing::command_lines lines = signing::signing_commands(form.values[0], signed_package);
        frame::check_lengths(args, {{lines.align, {package}},
                                    {lines.sign, {package}},
                                    {install::install_command(form.device, signed_package),
                                     form.device ? std::vector<std::size_t>{1} : std::vector<std::size_t>{}}});
        refuse_scratch_file(form.values[0]);
        if (!form.device)
            sign_and_install_on_default_device(form.values[0]);
        else
            sign_and_install_on_named_device(*form.device, form.values[0]);
    });
}
