#pragma once

// What a run saw and what it will do: the observation, and the one pure
// decision that turns it into a plan.

#include <cstdint>
#include <optional>

#include "core/state_file.h"
#include "report/report.h"

namespace tickwise {

// Everything a run's decision rests on, read before anything is changed.
struct Observation {
    std::optional<float> rate;      // seconds the clock loses a day, in range; none: a recording run
    bool directory_removed = false;
    int clock_error = 0;            // errno of the clock's read, 0 when read
    std::int64_t now = 0;           // the present, seconds since 1970
    LoadResult state;               // not read for a recording run
    bool clock_synchronised = false;  // an NTP service keeps the clock too
};

// Why a run changes nothing and fails, with what its line shows.
struct Refusal {
    enum Kind {
        DirectoryRemoved,
        ClockUnreadable,   // error
        StateUnreadable,   // error
        StateRefused,      // fault
        RecordAhead,       // record, now
        RecordTooOld,      // record, now
        StepOverADay,      // seconds, elapsed, rate
    } kind = DirectoryRemoved;
    int error = 0;
    StateFault fault = StateFault::None;
    std::int64_t record = 0;  // seconds since 1970
    std::int64_t now = 0;
    std::int64_t seconds = 0;
    std::int64_t elapsed = 0;
    float rate = 0.0f;
};

struct Plan {
    // Refuse: change nothing and fail. Record: save a new baseline. Report:
    // print what was measured, nothing due. Step: print it, save, step.
    enum Kind { Refuse, Record, Report, Step } kind = Refuse;
    Refusal refusal;                      // Refuse
    StateFault damage = StateFault::None;  // Record: the damage it replaces
    StateRecord record;                   // Record, Step: what is saved
    StateRecord old_record;               // Step: what goes back when the step fails
    Measurement measurement;              // Report, Step
    float total = 0.0f;                   // Report, Step: seconds owed
    std::int64_t seconds = 0;             // Step: what the clock receives
    bool ntp_warning = false;             // Step: another corrector keeps the clock
};

Plan decide(const Observation& seen);

}  // namespace tickwise
