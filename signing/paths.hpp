#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "frame/characters.hpp"
#include "frame/command_line.hpp"
#include "signing/path_syntax.hpp"

// The paths a signing derives from its package and output paths: derived here once, and
// handed to the tool lines, the locks and the set-aside.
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

// Where apksigner writes the output's v4 signature: beside it, ".idsig" added.
std::string signature_of(std::string_view output_path);

struct signing_paths {
    frame::value package;
    frame::value output;
    frame::value aligned;       // made of the package path, as the lines that carry it name it
    std::string signature;      // the output's .idsig
    std::string output_folder;  // empty for a bare file name

    // What the signing writes, and so what an earlier file there is set aside from.
    std::vector<std::string> written() const { return {output.text, signature}; }
};

signing_paths derive_paths(const frame::value& package_path, const frame::value& output_path,
                           const path_syntax& syntax = native_path_syntax());

}  // namespace signing
