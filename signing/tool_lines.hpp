#pragma once

#include <string>
#include <string_view>

#include "frame/characters.hpp"
#include "frame/command_line.hpp"
#include "signing/path_syntax.hpp"
#include "signing/signing_files.hpp"

// The two tool lines of a signing, zipalign's and apksigner's, and the paths in them that it
// derives from its arguments.
namespace signing {

// What follows the last '\' or '/' (both on every platform: the package may be named the
// Windows way), or without one the path less a leading drive prefix. Empty when the path
// ends in a separator.
std::string package_file_name(std::string_view package_path, frame::char_length_fn char_length);

// The folder align joined with the package file name by the platform's separator.
std::string aligned_copy(std::string_view package_path, const path_syntax& syntax);

// The output path less its last component and the separators before it; a root such as
// D:\ or / stays whole. Empty for a bare file name.
std::string output_folder(std::string_view output_path, const path_syntax& syntax);

// The aligned copy alone goes in this way, as both signing lines have always carried it:
// always in double quotes, with a backslash before each backslash and quote, and carets when
// it holds '"', '%' or '!'. Every other value goes in as frame::as_one_argument.
std::string quoted_aligned_copy(std::string_view path, frame::char_length_fn char_length);
frame::piece quoted_aligned_copy(const frame::value& aligned, frame::char_length_fn char_length);

// The lines carry what their values were made of: the align line the package path, the sign
// line the output path and the package path (of which the aligned copy is made).
frame::command_line align_command(const frame::value& package_path, const frame::value& aligned,
                                  frame::char_length_fn char_length);
frame::command_line sign_command(const frame::value& output_path, const frame::value& aligned,
                                 frame::char_length_fn char_length, const signing_files& files = {});

// The two command lines of a signing run, composed in this one place.
struct tool_lines {
    frame::command_line align;
    frame::command_line sign;
};
tool_lines compose_tool_lines(const frame::value& package_path, const frame::value& output_path,
                              const signing_files& files = find_signing_files());

}  // namespace signing
