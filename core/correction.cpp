// The correction arithmetic, in single precision with double intermediates.

#include "core/correction.h"

#include <cmath>

namespace tickwise {

namespace {

// now - then, wrapping modulo 2^32 as 32-bit calendar times do.
std::int32_t wrapped_difference(std::int32_t now, std::int32_t then) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(now) - static_cast<std::uint32_t>(then));
}

}  // namespace

Correction compute_correction(float rate, std::int32_t now, const StateRecord& state) {
    Correction c;
    const std::int32_t elapsed = wrapped_difference(now, state.last_update);
    c.elapsed = static_cast<float>(elapsed);
    c.accrued = static_cast<float>(double{rate} * (double{c.elapsed} / double{SECONDS_PER_DAY}));
    c.carried_in = state.carry;
    c.total = static_cast<float>(double{c.accrued} + double{c.carried_in});
    // A clock that gains, or a record ahead of the clock, owes nothing: the
    // product of two negatives is no delay.
    c.due = rate > 0.0f && elapsed >= 0 && c.total >= MIN_STEP;
    if (!c.due) return c;
    const float whole = std::floor(c.total);
    c.carry_out = c.total - whole;
    // Beyond any limit, and within what an int64 holds.
    c.step = static_cast<std::int64_t>(std::fmin(whole, 1e18f));
    return c;
}

RecordAge record_age(std::int64_t now, std::int64_t last_update) {
    if (last_update - now > MAX_RECORD_AHEAD) return RecordAge::Ahead;
    if (now - last_update > MAX_RECORD_AGE) return RecordAge::TooOld;
    return RecordAge::Ok;
}

std::int64_t full_last_update(std::int64_t now, std::int32_t last_update) {
    return now - wrapped_difference(static_cast<std::int32_t>(static_cast<std::uint32_t>(now)), last_update);
}

StateFault carry_damage(float carry) {
    if (std::isnan(carry)) return StateFault::NanCarry;
    if (std::isinf(carry)) return StateFault::InfiniteCarry;
    if (carry < 0.0f) return StateFault::NegativeCarry;
    if (carry >= MAX_STEP) return StateFault::HugeCarry;
    return StateFault::None;
}

}  // namespace tickwise
