// quillmark: aligns an APK and signs it with the test key into the output path.
#include "program.hpp"
#include "signing.hpp"

int main(int argc, char** argv) {
    const frame::program_shape shape{
        .banners = true, .pause = true, .usage = "用法: quillmark <APK路径> <输出路径>"};
    return frame::run_program(shape, argc, argv, [](const frame::arguments& args) {
        std::string package = args[1];
        std::string output = args[2];
        const signing::command_lines lines = signing::signing_commands(package, output);
        frame::check_lengths(args, {{lines.align, {1}}, {lines.sign, {1, 2}}});
        signing::sign_package(std::move(package), std::move(output));
    });
}
