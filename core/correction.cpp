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

Correction compute_correction(std::int32_t rate, std::int32_t now, const StateRecord& state) {
    Correction c;
    c.elapsed = static_cast<float>(wrapped_difference(now, state.last_update));
    c.accrued = static_cast<float>(double{static_cast<float>(rate)} *
                                   (double{c.elapsed} / double{SECONDS_PER_DAY}));
    c.carried_in = state.carry;
    c.total = static_cast<float>(double{c.accrued} + double{c.carried_in});
    c.due = c.total >= MIN_STEP;
    if (!c.due) return c;
    const float whole = std::floor(c.total);
    c.carry_out = c.total - whole;
    if (c.total < MAX_STEP) c.step = static_cast<std::int64_t>(whole);
    return c;
}

std::int64_t full_last_update(std::int64_t now, std::int32_t last_update) {
    return now - wrapped_difference(static_cast<std::int32_t>(static_cast<std::uint32_t>(now)), last_update);
}

StateFault carry_damage(float carry) {
    if (std::isinf(carry)) return StateFault::InfiniteCarry;
    if (carry >= MAX_STEP) return StateFault::HugeCarry;
    return StateFault::None;
}

}  // namespace tickwise
