#pragma once

// The signals that would end the program, held while a signing has a user's file set aside.
namespace frame::platform {

// While signals are held, every signal that would end the program and that it can catch (on
// POSIX SIGHUP, SIGTERM, SIGQUIT, SIGUSR1, SIGALRM, SIGXFSZ, the real-time ones and the like,
// where the caller did not ignore them) is caught and does not end it; SIGINT is let go, as a
// Ctrl+C during a tool is, and a write that SIGXFSZ refused is an ordinary failed write.
// release_signals puts them back and gives the last caught, else 0. On Windows a console
// close, logoff or shutdown event is caught instead, and the program is ended only once
// release_signals has given it back (the system allows the handler a few seconds).
void hold_signals();
int held_signal();  // the signal caught so far, else 0
int release_signals();
// Ends the program as the signal asks, after the streams are flushed.
[[noreturn]] void end_by_signal(int signal_number);

}  // namespace frame::platform
