// The correction arithmetic, bit for bit, and how a stored time and carry are read.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "core/correction.h"

namespace tickwise {
namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

struct CorrectionCase {
    const char* name;
    float rate;
    std::int32_t now;
    std::int32_t last_update;
    float carry;
    float elapsed;
    float accrued;
    float total;
    bool due;
    float carry_out;
};

class ComputeCorrection : public testing::TestWithParam<CorrectionCase> {};

// Bit-for-bit, so that -0.0 and 0.0 differ and NaN equals NaN.
void expect_bits(float actual, float expected, const char* what) {
    if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(actual)) << what;
        return;
    }
    EXPECT_EQ(std::bit_cast<std::uint32_t>(actual), std::bit_cast<std::uint32_t>(expected))
        << what << ": " << actual << " != " << expected;
}

TEST_P(ComputeCorrection, MatchesTheArithmetic) {
    const CorrectionCase& k = GetParam();
    const Correction c = compute_correction(k.rate, k.now, {k.last_update, k.carry});
    expect_bits(c.elapsed, k.elapsed, "elapsed");
    expect_bits(c.accrued, k.accrued, "accrued");
    expect_bits(c.carried_in, k.carry, "carried_in");
    expect_bits(c.total, k.total, "total");
    EXPECT_EQ(c.due, k.due);
    if (k.due) expect_bits(c.carry_out, k.carry_out, "carry_out");
}

constexpr std::int32_t T = 821822400;  // Tue Jan 16 20:00:00 1996 UTC

INSTANTIATE_TEST_SUITE_P(Table, ComputeCorrection, testing::Values(
    CorrectionCase{"worked_example", 10, T, T - 129600, 0.25f, 129600.0f, 15.0f, 15.25f, true, 0.25f},
    CorrectionCase{"exactly_one_second", 1, T, T - 86400, 0.0f, 86400.0f, 1.0f, 1.0f, true, 0.0f},
    CorrectionCase{"just_below_one", 0, T, T, 0.99999f, 0.0f, 0.0f, 0.99999f, false, 0.0f},
    CorrectionCase{"rate_zero", 0, T, T - 864000, 0.5f, 864000.0f, 0.0f, 0.5f, false, 0.0f},
    CorrectionCase{"negative_rate", -7, T, T - 86400, 0.5f, 86400.0f, -7.0f, -6.5f, false, 0.0f},
    CorrectionCase{"now_before_last_update", 10, T - 43200, T, 0.0f, -43200.0f, -5.0f, -5.0f, false, 0.0f},
    CorrectionCase{"nan_carry_never_due", 10, T, T - 86400, NaN, 86400.0f, 10.0f, NaN, false, 0.0f},
    // Never due for a rate that is not positive or a record ahead of the
    // clock, whatever the carry: two negatives make no delay.
    CorrectionCase{"negative_rate_and_record_ahead", -10, T - 86400, T, 0.0f, -86400.0f, 10.0f, 10.0f, false, 0.0f},
    CorrectionCase{"negative_rate_lifted_by_carry", -7, T, T - 86400, 8.0f, 86400.0f, -7.0f, 1.0f, false, 0.0f},
    CorrectionCase{"zero_rate_with_carry_over_one", 0, T, T - 86400, 1.5f, 86400.0f, 0.0f, 1.5f, false, 0.0f},
    CorrectionCase{"negative_zero_rate", -0.0f, T, T - 86400, 1.5f, 86400.0f, -0.0f, 1.5f, false, 0.0f},
    CorrectionCase{"record_ahead_with_carry_over_one", 864, T - 100, T, 2.0f, -100.0f, -1.0f, 1.0f, false, 0.0f},
    CorrectionCase{"carry_alone_with_no_time_elapsed", 10, T, T, 1.5f, 0.0f, 0.0f, 1.5f, true, 0.5f},
    // A decimal rate: the float nearest 10.4, as the arithmetic takes it.
    CorrectionCase{"decimal_rate", 10.4f, T, T - 86400, 0.0f, 86400.0f, 10.4f, 10.4f, true, 10.4f - 10.0f},
    CorrectionCase{"half_second_a_day", 0.5f, T, T - 2 * 86400, 0.25f, 172800.0f, 1.0f, 1.25f, true, 0.25f},
    // elapsed rounds once to single precision: 2^24 + 1 seconds is not a float.
    CorrectionCase{"elapsed_rounds", 86400, 16777217, 0, 0.0f, 16777216.0f, 16777216.0f, 16777216.0f, true, 0.0f},
    // A damaged last_update: the 32-bit difference wraps.
    CorrectionCase{"wrapped_elapsed", 1, INT32_MIN + 99, INT32_MAX - 100, 0.0f, 200.0f,
                   float(200.0 / 86400.0), float(200.0 / 86400.0), false, 0.0f},
    // The quotient and product are formed in double and rounded once; in float
    // arithmetic this would be 0.000173611101.
    CorrectionCase{"rounded_once", 3, T, T - 5, 0.0f, 5.0f, 0.000173611115f, 0.000173611115f, false, 0.0f},
    CorrectionCase{"fraction_carried", 10, T, T - 95040, 0.5f, 95040.0f, 11.0f, 11.5f, true, 0.5f}),
    [](const auto& info) { return std::string(info.param.name); });

struct MomentCase {
    std::int64_t now;
    std::int32_t stored;
    std::int64_t full;
};

class FullLastUpdate : public testing::TestWithParam<MomentCase> {};

TEST_P(FullLastUpdate, IsTheNearestMomentWithTheStoredLow32Bits) {
    EXPECT_EQ(full_last_update(GetParam().now, GetParam().stored), GetParam().full);
}

constexpr std::int64_t Y2040 = 2210227200;  // Sun Jan 15 08:00:00 2040 UTC

INSTANTIATE_TEST_SUITE_P(Table, FullLastUpdate, testing::Values(
    MomentCase{T, T - 129600, T - 129600},
    MomentCase{Y2040 + 129600, static_cast<std::int32_t>(Y2040 - (std::int64_t{1} << 32)), Y2040},
    MomentCase{(std::int64_t{1} << 31) + 10, INT32_MAX - 9, INT32_MAX - 9},          // across 2038-01-19
    MomentCase{T, T + 5, T + 5},                                                     // a few seconds ahead
    MomentCase{1798070400, 821692800, 821692800},                                    // 1996, read in 2026
    MomentCase{T, -1, -1}),                                                          // 1969: a damaged record
    [](const auto& info) { return "case" + std::to_string(info.index); });

struct AgeCase {
    std::int64_t elapsed;  // now - last_update, seconds
    RecordAge age;
};

TEST(RecordAge, RefusesWhatNoClockCouldMean) {
    constexpr std::int64_t day = 86400, ten_years = 315569520;
    for (const AgeCase& k : {AgeCase{0, RecordAge::Ok}, AgeCase{-day, RecordAge::Ok}, AgeCase{-day - 1, RecordAge::Ahead},
                             AgeCase{-(std::int64_t{10} << 30), RecordAge::Ahead}, AgeCase{ten_years, RecordAge::Ok},
                             AgeCase{ten_years + 1, RecordAge::TooOld}, AgeCase{std::int64_t{56} * 31556952, RecordAge::TooOld}})
        EXPECT_EQ(record_age(T + k.elapsed, T), k.age) << k.elapsed;
}

}  // namespace
}  // namespace tickwise
