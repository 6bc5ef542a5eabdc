#pragma once

#include <string>

#include "frame/command_line.hpp"
#include "frame/plan.hpp"
#include "signing/file_steps.hpp"
#include "signing/paths.hpp"

// Aligning and signing an APK with the test key (testkey.pk8, testkey.x509.pem).
namespace signing {

// Adds to the plan the step that takes the locks of the current directory's scratch and of
// the output path's folder, for the rest of the run: one signing at a time in a folder, and a
// second run says so and waits. Part of sign_package; a program that touches the scratch
// before it signs takes them first. Under the locks, a device, FIFO or socket at the output path
// or its .idsig is refused (frame::file_system_error) before anything is touched.
void lock_scratch(frame::plan& plan, const signing_paths& paths, const file_steps& steps = real_file_steps());

// Adds a signing to the plan: aligns the package into align, signs it into the output path
// and says whether that worked. An earlier file at the output path and its .idsig survive a
// failed signing as they were, and a failed one leaves nothing there; align is removed after
// a success unless the package or the output lies in it. The file steps throw
// frame::file_system_error when they fail. steps are the file steps it takes, the real ones
// but in tests.
void sign_package(frame::plan& plan, const signing_paths& paths, const file_steps& steps = real_file_steps());

}  // namespace signing
