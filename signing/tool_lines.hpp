#pragma once

#include <string>
#include <string_view>

#include "frame/characters.hpp"
#include "frame/command_line.hpp"
#include "signing/paths.hpp"
#include "signing/signing_files.hpp"

// The two tool lines of a signing, zipalign's and apksigner's.
namespace signing {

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
tool_lines compose_tool_lines(const signing_paths& paths, const signing_files& files = find_signing_files());

}  // namespace signing
