#include "signing/tool_lines.hpp"

#include "frame/quoting.hpp"

namespace signing {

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

tool_lines compose_tool_lines(const signing_paths& paths, const signing_files& files) {
    const frame::char_length_fn char_length = native_path_syntax().char_length;
    return {align_command(paths.package, paths.aligned, char_length),
            sign_command(paths.output, paths.aligned, char_length, files)};
}

}  // namespace signing
