#include "frame/lock.hpp"

#include <algorithm>
#include <set>

#include "frame/console.hpp"
#include "frame/platform/lock.hpp"
#include "frame/platform/paths.hpp"

namespace frame {

namespace {

void say_waiting() { write_error_line("等待同一文件夹中的另一个签名结束…"); }

void warn_unlockable(const std::string& folder, const std::string& why) {
    write_error_line("警告: 无法锁定文件夹\"" + folder + "\"(" + why + ")，本次签名不带该文件夹的锁。");
}

// A lock this process holds, and the path it was opened by.
struct taken_lock {
    platform::folder_lock lock;
    std::string path;
};

bool in_order(const taken_lock& a, const taken_lock& b) { return a.lock.id < b.lock.id; }

// What this process holds and has said, for the rest of the run.
std::vector<taken_lock> taken;  // in the one order, by identity
bool said_waiting = false;
std::set<std::string> named_unlockable;  // the folders said to go without a lock

bool among(const std::vector<taken_lock>& locks, const platform::file_identity& id) {
    return std::any_of(locks.begin(), locks.end(), [&](const taken_lock& l) { return l.lock.id == id; });
}

// Opens the locks of these folders that this process does not hold yet, each once.
void open_locks(const std::vector<std::string>& folders, std::vector<taken_lock>& fresh) {
    for (const std::string& folder : folders) {
        platform::folder_lock lock;
        std::string why;
        switch (platform::open_folder_lock(folder, lock, why)) {
        case platform::lock_opening::opened:
            if (among(taken, lock.id) || among(fresh, lock.id))
                platform::close_folder_lock(lock);
            else
                fresh.push_back({lock, folder});
            break;
        case platform::lock_opening::absent: break;
        case platform::lock_opening::refused:
            if (named_unlockable.insert(folder).second) warn_unlockable(folder, why);
            break;
        }
    }
}

// Takes the fresh locks, the taken ones staying taken; where one is busy, waits only in the
// one order, each time holding only locks that come before: all are let go, then taken again
// from the first. Returns whether it let go of ones taken before.
bool take(std::vector<taken_lock>& fresh) {
    // Tried first: a lock that is free is taken without waiting for anyone.
    std::size_t at_once = 0;
    while (at_once < fresh.size() && platform::take_folder_lock(fresh[at_once].lock, false)) ++at_once;
    const bool busy = at_once < fresh.size();
    const bool let_go = busy && !taken.empty();
    if (busy) {
        for (std::size_t i = 0; i < at_once; ++i) platform::let_go_folder_lock(fresh[i].lock);
        for (const taken_lock& l : taken) platform::let_go_folder_lock(l.lock);
        if (!said_waiting) say_waiting();
        said_waiting = true;
    }
    taken.insert(taken.end(), fresh.begin(), fresh.end());
    fresh.clear();
    std::sort(taken.begin(), taken.end(), in_order);
    if (busy)
        for (const taken_lock& l : taken) platform::take_folder_lock(l.lock, true);
    return let_go;
}

}  // namespace

bool lock_folders(const std::vector<std::string>& folders) {
    std::vector<taken_lock> fresh;
    open_locks(folders, fresh);
    const bool taken_before = !taken.empty();
    bool let_go = take(fresh);
    // A folder renamed away and made anew while this run waited for it: its path names another
    // folder now, whose lock is the one that counts. All are let go and taken again in order.
    for (;;) {
        std::vector<std::string> moved;
        std::erase_if(taken, [&](const taken_lock& l) {
            if (platform::identity_of(platform::file_path(l.path)) == l.lock.id) return false;
            moved.push_back(l.path);
            platform::let_go_folder_lock(l.lock);
            platform::close_folder_lock(l.lock);
            return true;
        });
        if (moved.empty()) return let_go;
        for (const taken_lock& l : taken) platform::let_go_folder_lock(l.lock);
        fresh = std::move(taken);
        taken.clear();
        open_locks(moved, fresh);
        std::sort(fresh.begin(), fresh.end(), in_order);
        take(fresh);
        let_go = let_go || taken_before;
    }
}

}  // namespace frame
