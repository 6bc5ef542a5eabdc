#include "signing/paths.hpp"

#include <algorithm>

#include "signing/names.hpp"

namespace signing {

namespace {

bool is_separator(std::string_view c, bool windows) { return c == "/" || (windows && c == "\\"); }

std::size_t drive_prefix_length(std::string_view path) {
    bool letter =
        path.size() >= 2 && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    return letter && path[1] == ':' ? 2 : 0;
}

}  // namespace

std::string package_file_name(std::string_view package_path, frame::char_length_fn char_length) {
    std::size_t start = drive_prefix_length(package_path);
    frame::for_each_char(package_path, char_length, [&](std::size_t at, std::string_view c) {
        if (is_separator(c, true)) start = at + 1;
    });
    return std::string(package_path.substr(start));
}

std::string aligned_copy(std::string_view package_path, const path_syntax& syntax) {
    return std::string(align_folder) + (syntax.windows ? '\\' : '/') +
           package_file_name(package_path, syntax.char_length);
}

std::string output_folder(std::string_view output_path, const path_syntax& syntax) {
    // Scanning forwards: from the end a trail byte 0x5C would look like a backslash.
    std::size_t root_end = syntax.windows ? drive_prefix_length(output_path) : 0;
    bool in_root = true;
    bool after_separator = false;
    bool any_separator = false;
    std::size_t last_run = 0;  // where the last run of separators starts
    frame::for_each_char(output_path, syntax.char_length, [&](std::size_t at, std::string_view c) {
        bool separator = is_separator(c, syntax.windows);
        if (at < root_end) return;
        if (in_root && separator) {
            root_end = at + 1;
        } else {
            in_root = false;
        }
        if (separator && !after_separator) last_run = at;
        any_separator = any_separator || separator;
        after_separator = separator;
    });
    if (!any_separator) return "";
    return std::string(output_path.substr(0, std::max(last_run, root_end)));
}

std::string signature_of(std::string_view output_path) { return std::string(output_path) + ".idsig"; }

signing_paths derive_paths(const frame::value& package_path, const frame::value& output_path,
                           const path_syntax& syntax) {
    return {package_path, output_path,
            frame::value{aligned_copy(package_path.text, syntax), package_path.from},
            signature_of(output_path.text), output_folder(output_path.text, syntax)};
}

}  // namespace signing
