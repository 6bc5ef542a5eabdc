#include "frame/interpreter_syntax.hpp"

namespace frame::interpreter_syntax {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool starts_with_word(std::string_view text, std::string_view word) {
    if (text.size() < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (lower(text[i]) != word[i]) return false;
    return true;
}

}  // namespace

std::vector<std::string> split_commands(std::string_view line) {
    std::vector<std::string> commands(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (quoted) {
            if (c == '"') quoted = false;
            commands.back() += c;
            continue;
        }
        switch (c) {
        case '^':
            if (i + 1 < line.size()) commands.back() += line[++i];
            break;
        case '"':
            quoted = true;
            commands.back() += c;
            break;
        case '&':
            if (i + 1 < line.size() && line[i + 1] == '&') throw syntax_error("本工具集的命令行里没有 '&&'");
            commands.emplace_back();
            break;
        case '|':
        case '<':
        case '>':
        case '(':
        case ')': throw syntax_error(std::string("本工具集的命令行里没有 '") + c + "'");
        default: commands.back() += c;
        }
    }
    return commands;
}

std::vector<std::string> parse_arguments(std::string_view command) {
    std::vector<std::string> args;
    std::size_t i = 0;
    while (true) {
        while (i < command.size() && is_blank(command[i])) ++i;
        if (i >= command.size()) return args;
        std::string arg;
        bool quoted = false;
        while (i < command.size() && (quoted || !is_blank(command[i]))) {
            if (command[i] == '\\') {
                std::size_t n = 0;
                while (i < command.size() && command[i] == '\\') ++n, ++i;
                if (i < command.size() && command[i] == '"') {
                    arg.append(n / 2, '\\');
                    if (n % 2 == 1) {
                        arg += '"';
                        ++i;
                    }
                } else {
                    arg.append(n, '\\');
                }
            } else if (command[i] == '"') {
                quoted = !quoted;
                ++i;
            } else {
                arg += command[i++];
            }
        }
        args.push_back(std::move(arg));
    }
}

classified classify(std::string_view command) {
    std::size_t start = 0;
    while (start < command.size() && is_blank(command[start])) ++start;
    std::string_view text = command.substr(start);
    if (starts_with_word(text, "echo")) {
        if (text.size() == 4) return {builtin::echo, ""};
        if (text[4] == ' ' || text[4] == '.') return {builtin::echo, std::string(text.substr(5))};
    }
    std::size_t end = 0;
    while (end < text.size() && !is_blank(text[end])) ++end;
    std::string_view word = text.substr(0, end);
    if (word.size() == 5 && starts_with_word(word, "pause")) return {builtin::pause, ""};
    if (word.size() == 3 && starts_with_word(word, "cls")) return {builtin::cls, ""};
    return {};
}

}  // namespace frame::interpreter_syntax
