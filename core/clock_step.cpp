// The clock step and the calendar arithmetic behind its report lines.

#include "core/clock_step.h"

namespace tickwise {

using namespace std::chrono;

namespace {

ClockFields fields(const DATETIME& dt) { return {dt.hours, dt.minutes, dt.seconds, dt.hundredths}; }

}  // namespace

sys_seconds moment_of(const DATETIME& dt) {
    const sys_days date{year{dt.year} / dt.month / dt.day};
    return date + hours{dt.hours} + minutes{dt.minutes} + seconds{dt.seconds} -
           seconds{dt.utc_offset};
}

DATETIME datetime_at(sys_seconds moment, int utc_offset, int hundredths) {
    const local_seconds local{moment.time_since_epoch() + seconds{utc_offset}};
    const local_days date = floor<days>(local);
    const year_month_day ymd{date};
    const hh_mm_ss time{local - date};
    DATETIME dt;
    dt.hours = static_cast<int>(time.hours().count());
    dt.minutes = static_cast<int>(time.minutes().count());
    dt.seconds = static_cast<int>(time.seconds().count());
    dt.hundredths = hundredths;
    dt.day = static_cast<int>(unsigned{ymd.day()});
    dt.month = static_cast<int>(unsigned{ymd.month()});
    dt.year = int{ymd.year()};
    dt.utc_offset = utc_offset;
    dt.weekday = static_cast<int>(weekday{date}.c_encoding());
    return dt;
}

DATETIME advance(const DATETIME& read, std::int64_t seconds, int utc_offset) {
    return datetime_at(moment_of(read) + std::chrono::seconds{seconds}, utc_offset, read.hundredths);
}

StepResult step_clock(Effects& effects, Report& report, std::int64_t seconds) {
    DATETIME dt;
    if (int error = effects.read_clock(dt); error != 0) return {StepFailure::Read, error};
    report.clock_before(fields(dt));
    if (int error = effects.step_clock(seconds); error != 0) return {StepFailure::Set, error};
    // The after line shows what the clock now reads, across a daylight-saving
    // change too; should the zone be unreadable, the offset as read.
    int offset = 0;
    if (effects.utc_offset_at(moment_of(dt).time_since_epoch().count() + seconds, offset) != 0) offset = dt.utc_offset;
    report.clock_after(fields(advance(dt, seconds, offset)));
    return {};
}

}  // namespace tickwise
