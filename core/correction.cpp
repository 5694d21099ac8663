// The correction arithmetic, in single precision with double intermediates.

#include "core/correction.h"

#include <cmath>

namespace tickwise {

namespace {

// now - then, wrapping modulo 2^32 as 32-bit calendar times do.
std::int32_t wrapped_difference(std::int32_t now, std::int32_t then) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(now) - static_cast<std::uint32_t>(then));
}

// From the delay gathered over elapsed to the total and what is due; `due`
// is the rule beyond the total's (the rate's sign, the record's side).
Correction settle(float elapsed, double accrued_d, const StateRecord& state, bool may_be_due) {
    Correction c;
    // Each step rounded to its variable's type, as on amd64; on x87 the
    // build stores every variable (-ffloat-store), which does that rounding.
    const float accrued = static_cast<float>(accrued_d);
    const float carried_in = state.carry;
    const double total_d = double{accrued} + double{carried_in};
    const float total = static_cast<float>(total_d);
    c.elapsed = elapsed;
    c.accrued = accrued;
    c.carried_in = carried_in;
    c.total = total;
    c.due = may_be_due && c.total >= MIN_STEP;
    if (!c.due) return c;
    const float whole = std::floor(c.total);
    c.carry_out = c.total - whole;
    // Beyond any limit, and within what an int64 holds.
    c.step = static_cast<std::int64_t>(whole < 1e18f ? whole : 1e18f);
    return c;
}

}  // namespace

Correction compute_correction(float rate, std::int32_t now, const StateRecord& state, double extra) {
    const std::int32_t seconds = wrapped_difference(now, state.last_update);
    const float elapsed = static_cast<float>(seconds);
    const double days = double{elapsed} / double{SECONDS_PER_DAY};
    // Added only when there is one: -0.0 + 0.0 would lose the delay's sign.
    const double accrued_d = extra != 0.0 ? double{rate} * days + extra : double{rate} * days;
    // A clock that gains, or a record ahead of the clock, owes nothing: the
    // product of two negatives is no delay.
    return settle(elapsed, accrued_d, state, rate > 0.0f && seconds >= 0);
}

Correction compute_two_rate_correction(float rate, float off_rate, std::int32_t now, const StateRecord& state,
                                       double running, double off, double measured) {
    const std::int32_t seconds = wrapped_difference(now, state.last_update);
    const double accrued_d =
        double{rate} * (running / double{SECONDS_PER_DAY}) + double{off_rate} * (off / double{SECONDS_PER_DAY}) + measured;
    return settle(static_cast<float>(seconds), accrued_d, state, seconds >= 0);
}

RecordAge record_age(std::int64_t now, std::int64_t last_update) {
    if (last_update - now > MAX_RECORD_AHEAD) return RecordAge::Ahead;
    if (now - last_update > MAX_RECORD_AGE) return RecordAge::TooOld;
    return RecordAge::Ok;
}

std::int64_t full_last_update(std::int64_t now, std::int32_t last_update) {
    return now - wrapped_difference(static_cast<std::int32_t>(static_cast<std::uint32_t>(now)), last_update);
}

}  // namespace tickwise
