// The signals that end a run, blocked with sigprocmask.

#include "platform/signals.h"

#include <csignal>
#include <initializer_list>

namespace tickwise {

void hold_termination_signals() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) sigaddset(&set, signal);
    sigprocmask(SIG_BLOCK, &set, nullptr);  // cannot fail with these arguments
}

void ignore_broken_pipe() { std::signal(SIGPIPE, SIG_IGN); }

}  // namespace tickwise
