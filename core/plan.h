#pragma once

// What a run saw and what it will do: the observation, and the one pure
// decision that turns it into a plan.

#include <cerrno>
#include <cstdint>
#include <optional>

#include "core/clocks_file.h"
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
    // With two rates, read for a correcting run:
    std::optional<float> off_rate;  // what the hardware clock loses a day, in range
    long now_nanoseconds = 0;       // the present's fraction of a second
    int boot_error = 0;             // errno of the boot id's read, 0 when read
    BootClocks boot;
    ClocksLoad clocks;
    int measure_error = ENOENT;     // of the RTC's measure, made on a new boot's first run
    double behind_rtc = 0.0;        // seconds the clock is behind the RTC, when measured
};

// Whether a run should measure the RTC against the clock: the first run of a
// boot, with a side file from an earlier one.
bool needs_measure(const Observation& seen);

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
        ClocksRefused,     // the side file is a link or not a plain file
        ClocksUnreadable,  // error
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
    // With two rates:
    enum Note { NoNote, ClocksMissing, ClocksDamaged, ClocksMismatched, NoBootId } note = NoNote;  // one rate, this run
    int note_error = 0;                   // NoBootId: why
    std::optional<ClocksRecord> clocks;   // the side file to save, after the state file
    bool set_rtc = false;                 // the RTC set at every run, step or not
};

Plan decide(const Observation& seen);

}  // namespace tickwise
