#pragma once

// The run sequence: the command line, the choice of mode, and the one pass
// from the present time to the clock step.

#include <cstdint>
#include <optional>

#include "core/effects.h"
#include "core/state_file.h"
#include "report/catalog.h"
#include "report/report.h"

namespace tickwise {

enum class RunMode { Record, Correct };

inline constexpr int EXIT_OK = 0;
inline constexpr int EXIT_FAILED = 1;
inline constexpr int EXIT_USAGE = 2;

// The rate argument, in seconds the clock loses a day.
struct Rate {
    float per_day = 0.0f;  // the nearest float to the decimal value
    bool in_range = true;  // its magnitude under MAX_RATE
};

// The rate argument as a decimal number: ASCII blanks skipped, one optional
// sign directly before the digits, digits, then optionally a '.' or ','
// directly followed by more digits; anything after is ignored. No digits
// give 0.
Rate parse_rate(const char* text);

// The command line: the options wherever they stand, the first other
// argument as the rate; "--" ends the options.
struct Arguments {
    enum Action { Run, Help, Version, Unknown } action = Run;  // the first option that acts
    bool dry_run = false;
    const char* rate = nullptr;     // null: a recording run
    const char* unknown = nullptr;  // the option not recognised
};

Arguments parse_arguments(int argc, char** argv);

// A correcting run from the loaded state to the clock step. rate: seconds
// the clock loses a day; now: the present, seconds since 1970. Returns the
// exit status; what to print is left in the report and the diagnostics.
int correct(float rate, std::int64_t now, const StateRecord& state, Effects& effects,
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

// A run from the directory's lock to its end, in the directory dir_fd. rate:
// seconds the clock loses a day, in range (run() refuses any other); none
// for a recording run. Returns the exit status.
int run_in(int dir_fd, std::optional<float> rate, Effects& effects, Report& report, Diagnostics& diagnostics);

// One run from start to exit, in the current directory. Returns the exit status.
int run(int argc, char** argv, const MessageCatalog& catalog);

}  // namespace tickwise
