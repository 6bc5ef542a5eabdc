#include "signing/set_aside.hpp"

#include <optional>

#include "frame/files.hpp"

namespace signing {

file_steps real_file_steps() {
    return {frame::entry_exists, frame::is_folder, frame::rename_entry, frame::remove_file};
}

std::string set_aside_name(const std::string& path, const std::function<bool(const std::string&)>& taken) {
    std::string name = path + ".previous";
    for (int n = 2; taken(name); ++n) name = path + ".previous-" + std::to_string(n);
    return name;
}

earlier_output::earlier_output(const std::string& output, file_steps steps) : steps_(std::move(steps)) {
    for (const std::string& path : {output, output + ".idsig"}) {
        entry e{path, "", steps_.is_folder(path)};
        try {
            if (!e.folder && steps_.entry_exists(path)) {
                e.copy = set_aside_name(path, steps_.entry_exists);
                steps_.rename(path, e.copy);
            }
        } catch (const frame::file_system_error&) {
            put_back();
            throw;
        }
        entries_.push_back(e);
    }
}

void earlier_output::drop() {
    for (const entry& e : entries_)
        if (!e.copy.empty()) steps_.remove(e.copy);
}

void earlier_output::put_back() {
    std::optional<frame::file_system_error> first;
    std::string waiting;
    for (const entry& e : entries_) {
        if (e.folder) continue;
        try {
            steps_.remove(e.path);
            if (!e.copy.empty()) steps_.rename(e.copy, e.path);
        } catch (const frame::file_system_error& error) {
            if (!first) first = error;
            if (!e.copy.empty() && steps_.entry_exists(e.copy)) waiting += " \"" + e.copy + "\"";
        }
    }
    if (first && !waiting.empty()) throw frame::file_system_error(*first, "；签名前的文件在" + waiting);
    if (first) throw *first;
}

}  // namespace signing
