#include "frame/platform.hpp"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// The small platform services on POSIX: the C library's streams and messages, paths as they
// are, one byte a character (no UTF-8 byte hides an ASCII byte).
namespace frame::platform {

namespace {

std::FILE* file_of(stream to) { return to == stream::out ? stdout : stderr; }

constexpr int held[] = {SIGINT, SIGHUP, SIGTERM};
struct sigaction held_before[std::size(held)];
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
    // not cost the text it was writing.
    struct sigaction noting {};
    noting.sa_handler = note;
    noting.sa_flags = SA_RESTART;
    sigemptyset(&noting.sa_mask);
    for (std::size_t i = 0; i < std::size(held); ++i) {
        sigaction(held[i], nullptr, &held_before[i]);
        if (held_before[i].sa_handler != SIG_IGN) sigaction(held[i], &noting, nullptr);
    }
}

int held_signal() { return noted; }

int release_signals() {
    for (std::size_t i = 0; i < std::size(held); ++i) sigaction(held[i], &held_before[i], nullptr);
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

std::filesystem::path lock_key(const std::filesystem::path& full_path) { return full_path; }

// The descriptor stays open, and so locked, until the process ends; close-on-exec keeps it
// from the tools.
bool lock_folder(const std::filesystem::path& full_path, bool wait) {
    const int fd = open(full_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return true;
    int result;
    while ((result = flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB))) < 0 && errno == EINTR) {
    }
    if (result == 0) return true;
    const bool busy = errno == EWOULDBLOCK;
    close(fd);
    return !busy;
}

}  // namespace frame::platform
