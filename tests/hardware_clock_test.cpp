// The hardware clock's write: the moment it is made, the second written, the
// set delay of a device, and the fields in UTC and in local time.

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <ctime>
#include <string>

#include "core/hardware_clock.h"

namespace tickwise {
namespace {

// Tue Jan 16 20:00:15 1996 UTC: the worked example's corrected time.
constexpr std::int64_t S = 821822415;
constexpr std::int64_t HALF = 500'000'000;

struct PlanCase {
    const char* name;
    std::int64_t delay;  // nanoseconds
    long now_nanoseconds;
    std::int64_t wait;    // nanoseconds
    std::int64_t second;  // written
};

class PlanWrite : public testing::TestWithParam<PlanCase> {};

TEST_P(PlanWrite, PutsTheBoundaryOnTheSystemClocks) {
    const PlanCase& k = GetParam();
    const WritePlan p = plan_write(S, k.now_nanoseconds, k.delay);
    EXPECT_EQ(p.wait, k.wait);
    EXPECT_EQ(p.second, k.second);
}

INSTANTIATE_TEST_SUITE_P(Table, PlanWrite, testing::Values(
    // An RTC that counts on at once: written at a boundary with the second before it.
    PlanCase{"instant_on_the_second", 0, 0, 0, S - 1},
    PlanCase{"instant_last_nanosecond", 0, 999'999'999, 1, S},
    // rtc_cmos: written half a second before the boundary it names.
    PlanCase{"cmos_on_the_second", HALF, 0, HALF, S},
    PlanCase{"cmos_just_before_the_half", HALF, 499'999'999, 1, S},
    PlanCase{"cmos_on_the_half", HALF, 500'000'000, 0, S},
    PlanCase{"cmos_just_after_the_half", HALF, 500'000'001, 999'999'999, S + 1},
    PlanCase{"cmos_last_nanosecond", HALF, 999'999'999, HALF + 1, S + 1},
    // Most other RTCs: a whole second and 5 ms from write to boundary.
    PlanCase{"default_on_the_second", DEFAULT_SET_DELAY, 0, 995'000'000, S + 1},
    PlanCase{"default_on_its_moment", DEFAULT_SET_DELAY, 995'000'000, 0, S + 1},
    PlanCase{"default_just_missed", DEFAULT_SET_DELAY, 995'000'001, 999'999'999, S + 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SetDelay, FollowsTheDriverName) {
    EXPECT_EQ(set_delay("rtc_cmos 00:05"), HALF);
    EXPECT_EQ(set_delay("rtc_cmos"), HALF);  // kernels before the device was named too
    EXPECT_EQ(set_delay(""), HALF);          // unknown: taken for rtc_cmos, as hwclock does
    EXPECT_EQ(set_delay("rtc-efi rtc-efi.0"), NANOS_PER_SECOND + 5'000'000);
    EXPECT_EQ(set_delay("rtc_cmos2 00:06"), NANOS_PER_SECOND + 5'000'000);
}

struct FieldsCase {
    const char* name;
    std::int64_t second;
    bool local;  // in Europe/Madrid
    // year, month, day, hours, minutes, seconds, weekday, yearday
    std::array<int, 8> expected;
};

class RtcFields : public testing::TestWithParam<FieldsCase> {
protected:
    void SetUp() override {
        if (const char* tz = std::getenv("TZ")) saved_ = tz, had_ = true;
        setenv("TZ", "Europe/Madrid", 1);
        tzset();
    }
    void TearDown() override {
        if (had_) setenv("TZ", saved_.c_str(), 1); else unsetenv("TZ");
        tzset();
    }

private:
    std::string saved_;
    bool had_ = false;
};

TEST_P(RtcFields, GivesTheKernelsFields) {
    const FieldsCase& k = GetParam();
    DATETIME t;
    ASSERT_EQ(rtc_fields(k.second, k.local, t), 0);
    EXPECT_EQ((std::array{t.year, t.month, t.day, t.hours, t.minutes, t.seconds, t.weekday, t.yearday}), k.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, RtcFields, testing::Values(
    FieldsCase{"worked_example_utc", S, false, {1996, 1, 16, 20, 0, 15, 2, 15}},
    FieldsCase{"worked_example_local", S, true, {1996, 1, 16, 21, 0, 15, 2, 15}},
    // 1996-12-31 23:30:00 UTC, the last day of a leap year; in Madrid already the new year.
    FieldsCase{"utc_before_midnight", 852075000, false, {1996, 12, 31, 23, 30, 0, 2, 365}},
    FieldsCase{"local_after_midnight", 852075000, true, {1997, 1, 1, 0, 30, 0, 3, 0}},
    // 2026-03-29: the clocks spring from 02:00 CET to 03:00 CEST.
    FieldsCase{"last_winter_second", 1774745999, true, {2026, 3, 29, 1, 59, 59, 0, 87}},
    FieldsCase{"first_summer_second", 1774746000, true, {2026, 3, 29, 3, 0, 0, 0, 87}},
    FieldsCase{"utc_has_no_summer_time", 1774746000, false, {2026, 3, 29, 1, 0, 0, 0, 87}},
    // 2026-10-25: back from 03:00 CEST to 02:00 CET.
    FieldsCase{"first_winter_second_again", 1792890000, true, {2026, 10, 25, 2, 0, 0, 0, 297}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tickwise
