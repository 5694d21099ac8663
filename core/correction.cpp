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
    // Each step rounded to its variable's type, as on amd64; on x87 the
    // build stores every variable (-ffloat-store), which does that rounding.
    const float elapsed = static_cast<float>(wrapped_difference(now, state.last_update));
    const float rate_f = static_cast<float>(rate);
    const double days = double{elapsed} / double{SECONDS_PER_DAY};
    const double accrued_d = double{rate_f} * days;
    const float accrued = static_cast<float>(accrued_d);
    const float carried_in = state.carry;
    const double total_d = double{accrued} + double{carried_in};
    const float total = static_cast<float>(total_d);
    c.elapsed = elapsed;
    c.accrued = accrued;
    c.carried_in = carried_in;
    c.total = total;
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

const char* carry_damage(float carry) {
    if (std::isinf(carry)) return "the carried delay is infinite";
    if (carry >= MAX_STEP) return "the carried delay is too large ever to be stepped";
    return nullptr;
}

}  // namespace tickwise
