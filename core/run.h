#pragma once

// The run sequence: the command line, the choice of mode, and the one pass
// from the present time to the clock step.

#include <cstdint>

#include "core/effects.h"
#include "core/state_file.h"
#include "report/catalog.h"
#include "report/report.h"

namespace tickwise {

enum class RunMode { Record, Correct };

inline constexpr int EXIT_OK = 0;
inline constexpr int EXIT_FAILED = 1;

// The rate argument as a decimal integer: ASCII blanks skipped, one optional
// sign directly before the digits, digits up to the first other character,
// wrapping modulo 2^32. No digits give 0.
std::int32_t parse_rate(const char* text);

// A correcting run from the loaded state to the clock step. rate: seconds
// the clock loses a day; now: the present, seconds since 1970. Returns the
// exit status; what to print is left in the report and the diagnostics.
int correct(std::int32_t rate, std::int64_t now, const StateRecord& state, Effects& effects,
            Report& report, Diagnostics& diagnostics);

// How a run waits for the directory's lock while another process holds it:
// `tries` tries, `pause` apart.
struct LockWait {
    int tries = 100;
    std::int64_t pause = 100'000'000;  // nanoseconds: 100 tries of 0.1 s, 10 s in all
    int (*sleep)(std::int64_t nanoseconds) = sleep_nanoseconds;
};

// Takes the exclusive flock on the directory dir_fd. Returns 0, EWOULDBLOCK
// when it stayed held throughout the wait, or another errno value.
int lock_directory(int dir_fd, const LockWait& wait = {});

// A run from the directory's lock to its end, in the directory dir_fd; rate_arg
// is null for a recording run. Returns the exit status.
int run_in(int dir_fd, const char* rate_arg, Effects& effects, Report& report, Diagnostics& diagnostics);

// One run from start to exit, in the current directory. Returns the exit status.
int run(int argc, char** argv, const MessageCatalog& catalog);

}  // namespace tickwise
