#include "signing/set_aside.hpp"

namespace signing {

frame::file_system_error naming_where_they_wait(const frame::file_system_error& error,
                                                const std::string& waiting) {
    return waiting.empty() ? error : frame::file_system_error(error, "；签名前的文件在" + waiting);
}

std::string set_aside_name(const std::string& path, const std::function<bool(const std::string&)>& taken) {
    std::string name = path + ".previous";
    for (int n = 2; taken(name); ++n) name = path + ".previous-" + std::to_string(n);
    return name;
}

void earlier_output::set_aside(const std::string& path) {
    try {
        entry e{path, "", steps_.is_folder(path)};
        if (!e.folder && steps_.entry_exists(path)) {
            e.copy = set_aside_name(path, steps_.entry_exists);
            steps_.rename(path, e.copy);
        }
        entries_.push_back(e);
    } catch (const frame::file_system_error& error) {
        throw naming_where_they_wait(error, put_back_what_can());
    }
}

// The entries are forgotten first: a copy that cannot be removed must not bring back the
// earlier file over the new one.
void earlier_output::drop() {
    const std::vector<entry> dropped = std::move(entries_);
    entries_.clear();
    std::optional<frame::file_system_error> first;
    for (const entry& e : dropped) {
        try {
            if (!e.copy.empty()) steps_.remove(e.copy);
        } catch (const frame::file_system_error& error) {
            if (!first) first = error;
        }
    }
    if (first) throw *first;
}

std::string earlier_output::put_back_each(std::optional<frame::file_system_error>& first) {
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
    entries_.clear();
    return waiting;
}

void earlier_output::put_back() {
    std::optional<frame::file_system_error> first;
    const std::string waiting = put_back_each(first);
    if (first) throw naming_where_they_wait(*first, waiting);
}

std::string earlier_output::put_back_what_can(std::optional<frame::file_system_error>* first) {
    std::optional<frame::file_system_error> own;
    return put_back_each(first ? *first : own);
}

}  // namespace signing
