// The clock step and its report lines, the fields taken from the C library's
// local time of each moment.

#include "core/clock_step.h"

namespace tickwise {

namespace {

constexpr long NANOS_PER_HUNDREDTH = 10'000'000;

}  // namespace

ClockFields clock_fields(std::int64_t moment, int hundredths, int utc_offset) {
    DATETIME dt;
    if (local_datetime(moment, dt) != 0) utc_datetime(moment + utc_offset, dt);
    return {dt.hours, dt.minutes, dt.seconds, hundredths};
}

Failure<StepFailure> step_and_report(Effects& effects, Report& report, std::int64_t seconds) {
    Instant read;
    if (int error = effects.read_clock(read); error != 0) return {StepFailure::Read, error};
    DATETIME before;
    if (int error = local_datetime(read.seconds, before); error != 0) return {StepFailure::Read, error};
    const int hundredths = static_cast<int>(read.nanoseconds / NANOS_PER_HUNDREDTH);
    report.clock_before({before.hours, before.minutes, before.seconds, hundredths});
    if (int error = effects.step_clock(seconds); error != 0) return {StepFailure::Set, error};
    // The local time of the new moment, across a daylight-saving change too.
    report.clock_after(clock_fields(read.seconds + seconds, hundredths, before.utc_offset));
    return {};
}

}  // namespace tickwise
