#include "frame/platform/signals.hpp"

#include <cstdio>
#include <cstdlib>
#include <windows.h>

// On Windows the console's close, logoff and shutdown events stand for the signals.
namespace frame::platform {

namespace {

// A console closed, or the user logging off or the system shutting down, as POSIX numbers a
// hang-up.
constexpr LONG console_gone = 1;
volatile LONG holding = 0, caught = 0;
HANDLE released = nullptr;

// On the thread the console's event comes on: the system ends the process once the handlers
// have returned (or after a few seconds), so while the files are set aside this one returns
// only once the signing has put them back.
BOOL WINAPI put_back_before_the_end(DWORD event) {
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || !holding) return FALSE;
    InterlockedExchange(&caught, console_gone);
    WaitForSingleObject(released, INFINITE);
    return FALSE;
}

}  // namespace

void hold_signals() {
    if (!released) {
        released = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        SetConsoleCtrlHandler(put_back_before_the_end, TRUE);
    }
    ResetEvent(released);
    InterlockedExchange(&holding, 1);
}

int held_signal() { return static_cast<int>(caught); }

int release_signals() {
    InterlockedExchange(&holding, 0);
    const int signal_number = static_cast<int>(InterlockedExchange(&caught, 0));
    if (released) SetEvent(released);
    return signal_number;
}

void end_by_signal(int signal_number) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(128 + signal_number);
}

}  // namespace frame::platform
