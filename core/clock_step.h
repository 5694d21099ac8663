#pragma once

#include <cstdint>

#include "platform/datetime.h"
#include "report/report.h"

namespace tickwise {

// The last moment a 32-bit calendar time can record, in seconds since 1970.
inline constexpr std::int64_t LAST_RECORDABLE = INT32_MAX;

// Whether a clock at `from` (seconds since 1970) stepped forward by the whole
// seconds of `total` stays within 0 .. LAST_RECORDABLE.
bool step_fits(std::int64_t from, float total);

// The record `seconds` later, date and weekday following; hundredths and
// UTC offset as they were.
DATETIME advance(const DATETIME& read, std::int64_t seconds);

enum class StepFailure { None, Read, Range, Set };

struct StepResult {
    StepFailure failure = StepFailure::None;
    int error = 0;  // errno; EOVERFLOW for Range
};

enum class StepAction { Set, Plan };  // Plan: work out and print the step, set nothing

// Steps the clock forward by the whole seconds of a due total, printing it
// before and, when set or planned, after.
StepResult step_clock(float total, Report& report, StepAction action);

}  // namespace tickwise
