#include "frame/platform/signals.hpp"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <vector>

namespace frame::platform {

namespace {

// Every signal that would end the program and that it can catch, but the faults of its own
// code (SIGSEGV and the like), which must end it where they happen.
constexpr int ending_signals[] = {
    SIGHUP,    SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ,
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
std::vector<int> holdable_signals() {
    std::vector<int> all(std::begin(ending_signals), std::end(ending_signals));
#ifdef SIGRTMIN
    for (int n = SIGRTMIN; n <= SIGRTMAX; ++n) all.push_back(n);
#endif
    return all;
}
const std::vector<int> holdable = holdable_signals();
std::vector<struct sigaction> actions_before(holdable.size());  // what the caller had set
volatile std::sig_atomic_t caught = 0;

void catch_signal(int signal_number) {
    if (signal_number != SIGINT) caught = signal_number;
}

}  // namespace

void hold_signals() {
    // Restarted, so that a signal caught while a write waits on a full pipe or terminal does
    // not cost the text it was writing. Blocked meanwhile, so that a signal the caller ignored
    // cannot be caught in the moment before it is ignored again.
    struct sigaction catching {};
    catching.sa_handler = catch_signal;
    catching.sa_flags = SA_RESTART;
    sigemptyset(&catching.sa_mask);
    sigset_t all, before;
    sigemptyset(&all);
    for (int number : holdable) sigaddset(&all, number);
    sigprocmask(SIG_BLOCK, &all, &before);
    for (std::size_t i = 0; i < holdable.size(); ++i) {
        sigaction(holdable[i], &catching, &actions_before[i]);
        if (actions_before[i].sa_handler == SIG_IGN) sigaction(holdable[i], &actions_before[i], nullptr);
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

int held_signal() { return caught; }

int release_signals() {
    for (std::size_t i = 0; i < holdable.size(); ++i)
        if (actions_before[i].sa_handler != SIG_IGN) sigaction(holdable[i], &actions_before[i], nullptr);
    const int signal_number = caught;
    caught = 0;
    return signal_number;
}

void end_by_signal(int signal_number) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
    std::_Exit(128 + signal_number);
}

}  // namespace frame::platform
