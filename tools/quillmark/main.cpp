// quillmark: aligns an APK and signs it with the test key into the output path.
#include <string>

#include "frame/program.hpp"
#include "generated/program_row.hpp"
#include "signing/signing.hpp"

int main(int argc, char** argv) {
    const frame::program_shape shape{.banners = true, .pause = true, .row = generated::program_row};
    return frame::run_program(shape, argc, argv, [](const frame::arguments& args) {
        const frame::value package = args[1];
        const frame::value output = args[2];
        frame::plan plan;
        signing::sign_package(plan, signing::derive_paths(package, output));
        return plan;
    });
}
