// Windows only: what the console control handlers that the frame installs with its first tool
// and while a signing holds an earlier file aside answer for each console event. Prints one line per event:
// "kept" when the frame's handler kept it, "passed on" when it went on to the handlers installed before the
// frame's, and in the end to the system's default, which ends the process.
//
// Each event is delivered as a console delivers it: kernelbase's CtrlRoutine on a thread of its
// own, which calls the handlers from the last installed. Wine 8 cannot raise Ctrl+Break itself:
// its server implements GenerateConsoleCtrlEvent for Ctrl+C only, and Ctrl+\ on a terminal is
// SIGQUIT, which ends every process there.
#include <cstdio>
#include <windows.h>

#include "frame/platform/process.hpp"
#include "frame/platform/signals.hpp"

namespace {

volatile LONG arrived = -1, passed_on = -1;

// Installed after the frame's handler, so called before it: sees every event and passes it on.
BOOL WINAPI sees_arrival(DWORD event) {
    InterlockedExchange(&arrived, static_cast<LONG>(event));
    return FALSE;
}

// Installed before the frame's handler: reached only by what that handler passed on. It keeps
// the event, so that the default does not end this process.
BOOL WINAPI sees_passed_on(DWORD event) {
    InterlockedExchange(&passed_on, static_cast<LONG>(event));
    return TRUE;
}

const char* answer_to(LPTHREAD_START_ROUTINE deliver, DWORD event) {
    arrived = -1;
    passed_on = -1;
    HANDLE thread =
        CreateThread(nullptr, 0, deliver, reinterpret_cast<void*>(static_cast<ULONG_PTR>(event)), 0, nullptr);
    if (!thread) return "not delivered";
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    if (arrived != static_cast<LONG>(event)) return "never arrived";
    return passed_on == static_cast<LONG>(event) ? "passed on" : "kept";
}

}  // namespace

int main() {
    auto deliver = reinterpret_cast<LPTHREAD_START_ROUTINE>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernelbase.dll"), "CtrlRoutine")));
    if (!deliver) {
        std::puts("no CtrlRoutine in kernelbase.dll");
        return 1;
    }
    SetConsoleCtrlHandler(sees_passed_on, TRUE);
    frame::platform::run_command_line("exit 0");
    SetConsoleCtrlHandler(sees_arrival, TRUE);
    const struct {
        DWORD event;
        const char* name;
    } events[] = {{CTRL_C_EVENT, "CTRL_C_EVENT"},
                  {CTRL_BREAK_EVENT, "CTRL_BREAK_EVENT"},
                  {CTRL_CLOSE_EVENT, "CTRL_CLOSE_EVENT"},
                  {CTRL_LOGOFF_EVENT, "CTRL_LOGOFF_EVENT"},
                  {CTRL_SHUTDOWN_EVENT, "CTRL_SHUTDOWN_EVENT"}};
    for (const auto& e : events) std::printf("%s %s\n", e.name, answer_to(deliver, e.event));
    // While a signing holds an earlier file aside: the handler keeps the event from ending the
    // process until the signing has let go, and the signing learns of it.
    for (const auto& e : events) {
        frame::platform::hold_signals();
        arrived = -1;
        passed_on = -1;
        HANDLE thread = CreateThread(nullptr, 0, deliver,
                                     reinterpret_cast<void*>(static_cast<ULONG_PTR>(e.event)), 0, nullptr);
        const bool waited = WaitForSingleObject(thread, 300) == WAIT_TIMEOUT;
        const int noted = frame::platform::held_signal();
        const int given = frame::platform::release_signals();
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
        std::printf("%s while held: %s, noted %d, given %d, then %s\n", e.name,
                    waited ? "waits" : "does not wait", noted, given,
                    passed_on == static_cast<LONG>(e.event) ? "passed on" : "kept");
    }
    return 0;
}
