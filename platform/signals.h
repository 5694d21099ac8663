#pragma once

// The signals that end a run, held off while it changes the machine.

namespace tickwise {

// Blocks SIGTERM, SIGINT, SIGHUP and SIGQUIT for the rest of the process:
// one that arrives meanwhile ends the process when it exits anyway.
void hold_termination_signals();

// A write to a closed pipe fails with EPIPE in place of ending the process.
void ignore_broken_pipe();

}  // namespace tickwise
