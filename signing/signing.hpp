#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "frame/characters.hpp"
#include "frame/plan.hpp"
#include "signing/file_steps.hpp"
#include "signing/signing_files.hpp"

// Aligning and signing an APK with the test key (testkey.pk8, testkey.x509.pem).
namespace signing {

// How a file system reads a path. Windows separates at '\' and '/' and knows drive
// prefixes such as "D:"; elsewhere only '/' separates. char_length keeps the trail byte of
// a double-byte character from being taken for a separator or a quote.
struct path_syntax {
    bool windows;
    frame::char_length_fn char_length;
};

path_syntax native_path_syntax();

// What follows the last '\' or '/' (both on every platform: the package may be named the
// Windows way), or without one the path less a leading drive prefix. Empty when the path
// ends in a separator.
std::string package_file_name(std::string_view package_path, frame::char_length_fn char_length);

// The folder align joined with the package file name by the platform's separator.
std::string aligned_copy(std::string_view package_path, const path_syntax& syntax);

// The output path less its last component and the separators before it; a root such as
// D:\ or / stays whole. Empty for a bare file name.
std::string output_folder(std::string_view output_path, const path_syntax& syntax);

// The aligned copy as both command lines carry it: in double quotes, with a backslash before
// each backslash and quote, and carets when it holds '"', '%' or '!'.
std::string quoted_form(std::string_view path, frame::char_length_fn char_length);

std::string align_command(std::string_view package_path, std::string_view aligned,
                          frame::char_length_fn char_length);
std::string sign_command(std::string_view output_path, std::string_view aligned,
                         frame::char_length_fn char_length, const signing_files& files = {});

// The two command lines of a signing run, composed in this one place.
struct command_lines {
    std::string align;
    std::string sign;
};
command_lines signing_commands(std::string_view package_path, std::string_view output_path,
                               const signing_files& files = find_signing_files());

// Adds to the plan the step that takes the locks of the current directory's scratch and of
// the output path's folder, for the rest of the run: one signing at a time in a folder, and a
// second run says so and waits. Part of sign_package; a program that touches the scratch
// before it signs takes them first.
void lock_scratch(frame::plan& run, const std::string& output_path);

// Adds a signing to the plan: aligns the package into align, signs it into the output path
// and says whether that worked. An earlier file at the output path and its .idsig survive a
// failed signing as they were, and a failed one leaves nothing there; align is removed after
// a success unless the package or the output lies in it. The file steps throw
// frame::file_system_error when they fail. The lines carry the arguments at package_from
// (both lines) and output_from (the sign line).
// steps are the file steps it takes, the real ones but in tests.
void sign_package(frame::plan& run, const std::string& package_path, const std::string& output_path,
                  const std::vector<std::size_t>& package_from, const std::vector<std::size_t>& output_from,
                  const file_steps& steps = real_file_steps());

}  // namespace signing
