#pragma once

// The clock step with its two report lines: the clock as read, and as set.

#include <cstdint>

#include "core/effects.h"
#include "report/report.h"

namespace tickwise {

// A failure, where a result is nothing else: what failed, and its errno.
template <class What>
struct Failure {
    What what{};
    int error = 0;  // 0: nothing failed
};

enum class StepFailure { Read, Set };

// The report's fields of a moment (seconds since 1970) in local time, with
// the hundredths as read; what the fields are when the C library cannot
// convert the moment: its UTC fields at `utc_offset`.
ClockFields clock_fields(std::int64_t moment, int hundredths, int utc_offset);

// Reads the clock, prints it, steps it forward by `seconds` and prints what
// it was set to: the local time of the stepped moment, the hundredths as
// read. Nothing after the first line is printed when the step fails.
Failure<StepFailure> step_and_report(Effects& effects, Report& report, std::int64_t seconds);

}  // namespace tickwise
