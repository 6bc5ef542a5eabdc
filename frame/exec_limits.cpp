#include "frame/exec_limits.hpp"

#include "frame/interpreter_syntax.hpp"

namespace frame {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::vector<std::string> script_interpreter(std::string_view head) {
    if (!head.starts_with("#!")) return {};
    head = head.substr(2, head.find('\n') - 2);
    auto skip_blanks = [&head] {
        while (!head.empty() && is_blank(head.front())) head.remove_prefix(1);
        while (!head.empty() && is_blank(head.back())) head.remove_suffix(1);
    };
    skip_blanks();
    if (head.empty()) return {};
    std::size_t end = 0;
    while (end < head.size() && !is_blank(head[end])) ++end;
    std::vector<std::string> words{std::string(head.substr(0, end))};
    head.remove_prefix(end);
    skip_blanks();
    if (!head.empty()) words.emplace_back(head);  // the rest of the line is one argument
    return words;
}

bool fits_exec_limits(std::string_view line, const exec_limits& limits,
                      const std::function<std::string(const std::string&)>& find,
                      const std::function<std::string(const std::string&)>& head) {
    std::vector<std::string> commands;
    try {
        commands = interpreter_syntax::split_commands(line);
    } catch (const interpreter_syntax::syntax_error&) {
        return true;  // refused as it stands: it starts nothing
    }
    for (const std::string& command : commands) {
        if (interpreter_syntax::classify(command).kind != interpreter_syntax::builtin::none) continue;
        const std::vector<std::string> args = interpreter_syntax::parse_arguments(command);
        if (args.empty()) continue;
        const std::string file = find(args[0]);
        if (file.empty()) continue;
        // A script starts its interpreter with the script's file name in place of argv[0].
        std::vector<std::string> vector = script_interpreter(head(file));
        if (vector.empty()) {
            vector = args;
        } else {
            vector.push_back(file);
            vector.insert(vector.end(), args.begin() + 1, args.end());
        }
        std::size_t total = limits.environment + file.size() + 1;
        for (const std::string& a : vector) {
            if (a.size() + 1 > limits.per_argument) return false;
            total += a.size() + 1 + sizeof(char*);
        }
        if (total > limits.total) return false;
    }
    return true;
}

}  // namespace frame
