#include "frame/platform/lock.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "frame/platform/identity_posix.hpp"

namespace frame::platform {

namespace {

std::string lock_place_path() { return "/tmp/android-console-suite-" + std::to_string(geteuid()); }

// This account's one place for lock files, whatever the environment: /tmp/android-console-suite-<uid>.
// Opened once, without following a link, and checked through its descriptor (a folder of this
// user that no one else may enter), so that no rename between the check and the use moves it.
// -1, with the reason in why, where no safe place can be had.
int lock_place(std::string& why) {
    static int place = -1;
    static std::string refused;
    if (place >= 0 || !refused.empty()) {
        why = refused;
        return place;
    }
    const std::string folder = lock_place_path();
    mkdir(folder.c_str(), 0700);
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    if (fd < 0 && errno != ELOOP && errno != ENOTDIR && errno != EACCES) {
        refused = "\"" + folder + "\": " + std::strerror(errno);
    } else if (fd < 0 || fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() ||
               (st.st_mode & 077) != 0 || ((st.st_mode & 0700) != 0700 && fchmod(fd, 0700) != 0)) {
        refused = "\"" + folder + "\"不是只属于本用户的文件夹";
    } else {
        return place = fd;
    }
    if (fd >= 0) close(fd);
    why = refused;
    return -1;
}

}  // namespace

// The descriptor stays open until the process ends; close-on-exec keeps it from the tools.
lock_opening open_folder_lock(const std::string& path, folder_lock& lock, std::string& why) {
    struct stat st;
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0 && fstat(fd, &st) == 0) {
        lock = {identity_from(st), fd};
        return lock_opening::opened;
    }
    if (fd >= 0) close(fd);
    if (errno == ENOENT || errno == ENOTDIR) return lock_opening::absent;
    why = std::strerror(errno);
    // Write and search rights without read (mode 0333): flock needs the folder open.
    if (errno != EACCES || stat(path.c_str(), &st) != 0) return lock_opening::refused;
    const int place = lock_place(why);
    if (place < 0) return lock_opening::refused;
    char name[64];
    std::snprintf(name, sizeof name, "folder-%llx-%llx", static_cast<unsigned long long>(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino));
    fd = openat(place, name, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int error = errno;
        const std::string file = lock_place_path() + "/" + name;
        why = "\"" + file + "\": " + std::strerror(error);
        return lock_opening::refused;
    }
    lock = {identity_from(st), fd};
    return lock_opening::opened;
}

bool take_folder_lock(const folder_lock& lock, bool wait) {
    int result;
    while ((result = flock(static_cast<int>(lock.handle), LOCK_EX | (wait ? 0 : LOCK_NB))) < 0 &&
           errno == EINTR) {
    }
    return result == 0 || errno != EWOULDBLOCK;
}

void let_go_folder_lock(const folder_lock& lock) { flock(static_cast<int>(lock.handle), LOCK_UN); }

void close_folder_lock(const folder_lock& lock) { close(static_cast<int>(lock.handle)); }

}  // namespace frame::platform
