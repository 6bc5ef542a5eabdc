#include "signing/tool_lines.hpp"

#include <algorithm>

#include "frame/quoting.hpp"
#include "signing/names.hpp"

namespace signing {

namespace {

bool is_separator(std::string_view c, bool windows) {
    return c == "/" || (windows && c == "\\");
}

std::size_t drive_prefix_length(std::string_view path) {
    bool letter = path.size() >= 2 && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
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

std::string quoted_aligned_copy(std::string_view path, frame::char_length_fn char_length) {
    std::string quoted = "\"";
    bool live = false;
    frame::for_each_char(path, char_length, [&](std::size_t, std::string_view c) {
        if (c == "\\" || c == "\"") quoted += '\\';
        if (c == "\"" || c == "%" || c == "!") live = true;
        quoted += c;
    });
    quoted += '"';
    return live ? frame::escape_for_interpreter(quoted, char_length) : quoted;
}

frame::piece quoted_aligned_copy(const frame::value& aligned, frame::char_length_fn char_length) {
    return {quoted_aligned_copy(aligned.text, char_length), aligned.from};
}

frame::command_line align_command(const frame::value& package_path, const frame::value& aligned,
                                  frame::char_length_fn char_length) {
    return frame::command_line("zipalign -p -v 4 ") + frame::as_one_argument(package_path, char_length) +
           " " + quoted_aligned_copy(aligned, char_length);
}

frame::command_line sign_command(const frame::value& output_path, const frame::value& aligned,
                                 frame::char_length_fn char_length, const signing_files& files) {
    const frame::command_line tool("java -jar " + files.jar + " sign --key " + files.key + " --cert " +
                                   files.cert + " --out ");
    return tool + frame::as_one_argument(output_path, char_length) + " " +
           quoted_aligned_copy(aligned, char_length);
}

tool_lines compose_tool_lines(const frame::value& package_path, const frame::value& output_path,
                              const signing_files& files) {
    const path_syntax syntax = native_path_syntax();
    const frame::value aligned{aligned_copy(package_path.text, syntax), package_path.from};
    return {align_command(package_path, aligned, syntax.char_length),
            sign_command(output_path, aligned, syntax.char_length, files)};
}

}  // namespace signing
