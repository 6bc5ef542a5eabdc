#include "frame/platform/terminal_posix.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <iterator>
#include <unistd.h>

namespace frame::platform {

namespace {

bool same_mode(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::equal(std::begin(a.c_cc), std::end(a.c_cc), std::begin(b.c_cc)) &&
           cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

termios mode_before_key{};

// Ctrl+C at the pause still ends the program, but must not leave the terminal without echo.
void restore_terminal_and_end(int signal_number) {
    tcsetattr(STDIN_FILENO, TCSANOW, &mode_before_key);
    raise(signal_number);  // the handler was reset, so this ends the program as before
}

// Installs the restoring handler where the keyboard signal would end the program.
void restore_terminal_on(int signal_number, struct sigaction& saved) {
    sigaction(signal_number, nullptr, &saved);
    if (saved.sa_handler != SIG_DFL) return;
    struct sigaction restore {};
    restore.sa_handler = restore_terminal_and_end;
    restore.sa_flags = SA_RESETHAND;
    sigemptyset(&restore.sa_mask);
    sigaction(signal_number, &restore, nullptr);
}

}  // namespace

terminal_mode::terminal_mode() : saved_(isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &mode_) == 0) {}

void terminal_mode::restore() const {
    termios now{};
    if (saved_ && tcgetattr(STDIN_FILENO, &now) == 0 && !same_mode(now, mode_))
        tcsetattr(STDIN_FILENO, TCSANOW, &mode_);
}

void read_one_key() {
    char key = 0;
    bool raw = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &mode_before_key) == 0;
    struct sigaction saved_int {
    }, saved_quit{};
    if (raw) {
        restore_terminal_on(SIGINT, saved_int);
        restore_terminal_on(SIGQUIT, saved_quit);
        termios keypress = mode_before_key;
        keypress.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        keypress.c_cc[VMIN] = 1;
        keypress.c_cc[VTIME] = 0;
        tcsetattr(STDIN_FILENO, TCSANOW, &keypress);
    }
    while (read(STDIN_FILENO, &key, 1) < 0 && errno == EINTR) {
    }
    if (raw) {
        tcsetattr(STDIN_FILENO, TCSANOW, &mode_before_key);
        sigaction(SIGINT, &saved_int, nullptr);
        sigaction(SIGQUIT, &saved_quit, nullptr);
    }
}

}  // namespace frame::platform
