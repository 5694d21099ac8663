#pragma once

// The clock step: the calendar arithmetic of the local date and time record,
// and the step itself with its two report lines.

#include <chrono>
#include <cstdint>

#include "core/effects.h"
#include "platform/datetime.h"
#include "report/report.h"

namespace tickwise {

// The moment a record names: its local fields less its UTC offset.
std::chrono::sys_seconds moment_of(const DATETIME& dt);

// The record of a moment shown at the given UTC offset (seconds east).
DATETIME datetime_at(std::chrono::sys_seconds moment, int utc_offset, int hundredths);

// The record `seconds` later shown at utc_offset (seconds east), the local
// time of the new moment; date and weekday following, hundredths as they were.
DATETIME advance(const DATETIME& read, std::int64_t seconds, int utc_offset);

enum class StepFailure { None, Read, Set };

struct StepResult {
    StepFailure failure = StepFailure::None;
    int error = 0;  // errno
};

// Reads the clock, prints it, steps it forward by `seconds` and prints what
// it was set to. Nothing after the first line is printed when the step fails.
StepResult step_clock(Effects& effects, Report& report, std::int64_t seconds);

}  // namespace tickwise
