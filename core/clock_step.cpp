#include "core/clock_step.h"

#include <cerrno>
#include <cmath>

namespace tickwise {

namespace {

void print_clock(Report& report, MessageKey key, const DATETIME& dt) {
    report.print(key, {double(dt.hours), double(dt.minutes), double(dt.seconds),
                       double(dt.hundredths)});
}

}  // namespace

bool step_fits(std::int64_t from, float total) {
    // Exact in double: both terms are integers well below 2^53 when they fit.
    const double to = double(from) + std::floor(double{total});
    return to >= 0.0 && to <= double(LAST_RECORDABLE);
}

DATETIME advance(const DATETIME& read, std::int64_t seconds) {
    return datetime_at(moment_of(read) + std::chrono::seconds{seconds}, read.utc_offset,
                       read.hundredths);
}

StepResult step_clock(float total, Report& report, StepAction action) {
    DATETIME dt;
    if (int error = DosGetDateTime(dt); error != 0) return {StepFailure::Read, error};
    const std::int64_t from = moment_of(dt).time_since_epoch().count();
    if (!step_fits(from, total)) return {StepFailure::Range, EOVERFLOW};
    print_clock(report, MSG_BEFORE, dt);
    // The clock takes the whole seconds; the fraction was kept as the carry.
    dt = advance(dt, static_cast<std::int64_t>(std::floor(total)));
    if (action == StepAction::Set)
        if (int error = DosSetDateTime(dt); error != 0) return {StepFailure::Set, error};
    print_clock(report, MSG_AFTER, dt);
    return {};
}

}  // namespace tickwise
