#pragma once

#include <termios.h>

// The terminal mode of standard input on POSIX, for the stand-in interpreter: Windows' console
// keeps its own mode around each tool and cmd's pause.
namespace frame::platform {

// The mode around one tool, as a shell keeps it around a foreground job: a tool that dies in
// raw mode (adb shell killed) must not leave the terminal without echo. Set back only when
// changed, so that a program in the background does not touch the terminal.
class terminal_mode {
public:
    terminal_mode();
    void restore() const;

private:
    termios mode_{};
    bool saved_;
};

// Waits for one key on standard input: on a terminal the key itself, without echo or Enter,
// the mode set back after it, and also when Ctrl+C or Ctrl+\ ends the program meanwhile.
void read_one_key();

}  // namespace frame::platform
