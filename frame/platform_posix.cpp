#include "frame/platform.hpp"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// The small platform services on POSIX: the C library's streams and messages, paths as they
// are, one byte a character (no UTF-8 byte hides an ASCII byte).
namespace frame::platform {

namespace {

std::FILE* file_of(stream to) { return to == stream::out ? stdout : stderr; }

// Every signal that would end the program and that it can catch, but the faults of its own
// code (SIGSEGV and the like), which must end it where they happen.
constexpr int ending_signals[] = {
    SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGIO
    SIGIO,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGLOST
    SIGLOST,
#endif
};
// Those, and the real-time signals, whose default also ends the program.
std::vector<int> held_signals() {
    std::vector<int> all(std::begin(ending_signals), std::end(ending_signals));
#ifdef SIGRTMIN
    for (int n = SIGRTMIN; n <= SIGRTMAX; ++n) all.push_back(n);
#endif
    return all;
}
const std::vector<int> held = held_signals();
std::vector<struct sigaction> held_before(held.size());
volatile std::sig_atomic_t noted = 0;

void note(int signal_number) {
    if (signal_number != SIGINT) noted = signal_number;
}

}  // namespace

void write_text(stream to, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), file_of(to));
}

void flush_text(stream to) { std::fflush(file_of(to)); }

std::string error_message(std::error_code code) { return code.message(); }

std::filesystem::path file_path(const std::string& narrow) { return narrow; }

std::size_t char_length(std::string_view) { return 1; }

bool same_name(const std::filesystem::path& a, const std::filesystem::path& b) { return a == b; }

std::string manual_hint(std::string_view program) { return "完整说明: man " + std::string(program); }

void prepare_process() {
    std::signal(SIGCHLD, SIG_DFL);
    std::signal(SIGPIPE, SIG_IGN);
}

// Linux names the running program's file, links resolved, in /proc.
std::string program_folder() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec || !self.is_absolute() ? std::string() : self.parent_path().string();
}

void hold_signals() {
    // Restarted, so that a signal noted while a write waits on a full pipe or terminal does
    // not cost the text it was writing. Blocked meanwhile, so that a signal the caller ignored
    // cannot be noted in the moment before it is ignored again.
    struct sigaction noting {};
    noting.sa_handler = note;
    noting.sa_flags = SA_RESTART;
    sigemptyset(&noting.sa_mask);
    sigset_t all, before;
    sigemptyset(&all);
    for (int number : held) sigaddset(&all, number);
    sigprocmask(SIG_BLOCK, &all, &before);
    for (std::size_t i = 0; i < held.size(); ++i) {
        sigaction(held[i], &noting, &held_before[i]);
        if (held_before[i].sa_handler == SIG_IGN) sigaction(held[i], &held_before[i], nullptr);
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

int held_signal() { return noted; }

int release_signals() {
    for (std::size_t i = 0; i < held.size(); ++i)
        if (held_before[i].sa_handler != SIG_IGN) sigaction(held[i], &held_before[i], nullptr);
    const int signal_number = noted;
    noted = 0;
    return signal_number;
}

void end_by_signal(int signal_number) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
    std::_Exit(128 + signal_number);
}

namespace {

file_identity identity_from(const struct stat& st) {
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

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

std::string special_file_kind(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return {};
    if (S_ISCHR(st.st_mode)) return "字符设备";
    if (S_ISBLK(st.st_mode)) return "块设备";
    if (S_ISFIFO(st.st_mode)) return "命名管道";
    if (S_ISSOCK(st.st_mode)) return "套接字";
    return {};
}

std::optional<file_identity> identity_of(const std::filesystem::path& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return std::nullopt;
    return identity_from(st);
}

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
        why = "\"" + lock_place_path() + "/" + name + "\": " + std::strerror(errno);
        return lock_opening::refused;
    }
    lock = {identity_from(st), fd};
    return lock_opening::opened;
}

bool take_folder_lock(const folder_lock& lock, bool wait) {
    int result;
    while ((result = flock(static_cast<int>(lock.handle), LOCK_EX | (wait ? 0 : LOCK_NB))) < 0 && errno == EINTR) {
    }
    return result == 0 || errno != EWOULDBLOCK;
}

void let_go_folder_lock(const folder_lock& lock) { flock(static_cast<int>(lock.handle), LOCK_UN); }

void close_folder_lock(const folder_lock& lock) { close(static_cast<int>(lock.handle)); }

}  // namespace frame::platform
