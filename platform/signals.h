#pragma once

// The signals that end a run, held off while it changes the machine.

namespace tickwise {

// Blocks, for the rest of the process, every signal whose default action
// ends it and that comes from outside the run's own code: SIGTERM, SIGINT,
// SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGVTALRM, SIGPROF,
// SIGIO, SIGXCPU, SIGXFSZ, SIGPWR, SIGSTKFLT and the real-time signals. One
// that arrives meanwhile ends the process when it exits anyway. The faults
// (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT) stay deliverable.
void hold_termination_signals();

// Ignores SIGPIPE, so that a write to a closed pipe fails with EPIPE and the
// run can say so, in place of ending silently.
void ignore_broken_pipe();

}  // namespace tickwise
