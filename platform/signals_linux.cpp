// The signals that end a run, blocked with sigprocmask.

#include "platform/signals.h"

#include <csignal>

namespace tickwise {

namespace {

// Each default action "terminate" or "core" in signal(7), but the faults.
constexpr int TERMINATING[] = {
    SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE,
    SIGVTALRM, SIGPROF, SIGIO, SIGXCPU, SIGXFSZ, SIGPWR,
#ifdef SIGSTKFLT  // not on every architecture
    SIGSTKFLT,
#endif
};

}  // namespace

void hold_termination_signals() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : TERMINATING) sigaddset(&set, signal);
    // SIGRTMIN is a call: the C library keeps the first few for itself.
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) sigaddset(&set, signal);
    sigprocmask(SIG_BLOCK, &set, nullptr);  // cannot fail with these arguments
}

void ignore_broken_pipe() { std::signal(SIGPIPE, SIG_IGN); }

}  // namespace tickwise
