// The hardware clock's write: the moment it is made, the second written, the
// set delay of a device, and the fields in UTC and in local time; its measure
// at a new boot against an RTC stand-in that ticks.

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "core/hardware_clock.h"
#include "core/plan.h"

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

// An RTC that ticks, in process: the system clock moves only by the
// measure's sleeps, and the RTC shows the whole second of the system clock
// plus `ahead`, so its second's edge falls at a known moment.
struct TickingRtc {
    std::int64_t now = 0;    // the system clock, ns since 1970
    std::int64_t ahead = 0;  // ns the RTC is ahead of the system clock
    bool local = false;      // kept in the local time of TZ, as /etc/adjtime's LOCAL says
    bool stopped = false;    // never turns
    int open_error = 0;
    std::int64_t shown = 0;  // the second it shows when stopped
    std::vector<std::int64_t> sleeps;
    bool closed = false;
};
TickingRtc rtc;

std::int64_t floor_seconds(std::int64_t ns) { return ns >= 0 ? ns / NANOS_PER_SECOND : -((-ns - 1) / NANOS_PER_SECOND) - 1; }

const RtcReading TICKING{
    .open = [](const char*, int& fd) { fd = 7; return rtc.open_error; },
    .close = [](int) { rtc.closed = true; },
    .keeps_local_time = [](bool& local) { local = rtc.local; return 0; },
    .read_time = [](int, DATETIME& t) {
        return rtc_fields(rtc.stopped ? rtc.shown : floor_seconds(rtc.now + rtc.ahead), rtc.local, t);
    },
    .read_clock = [](Instant& at) {
        at = {floor_seconds(rtc.now), static_cast<long>(rtc.now - floor_seconds(rtc.now) * NANOS_PER_SECOND)};
        return 0;
    },
    .sleep = [](std::int64_t ns) { rtc.sleeps.push_back(ns); rtc.now += ns; return 0; },
};

struct MeasureCase {
    const char* name;
    std::int64_t start;  // ns after S
    std::int64_t ahead;  // ns
    bool local = false;
    std::size_t polls = 0;  // sleeps of a millisecond before the edge is seen
    double behind = 0.0;    // found, seconds
    int error = 0;
};

class MeasureHardwareClock : public testing::TestWithParam<MeasureCase> {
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

TEST_P(MeasureHardwareClock, FindsTheEdgeAMillisecondAtATime) {
    const MeasureCase& k = GetParam();
    rtc = {};
    rtc.now = S * NANOS_PER_SECOND + k.start;
    rtc.ahead = k.ahead;
    rtc.local = k.local;
    rtc.stopped = k.error == ETIMEDOUT;
    rtc.shown = S;
    rtc.open_error = k.error == EACCES ? EACCES : 0;
    double behind = -99.0;
    // A wait past a second (a thousand polls) is said once, naming the device.
    RtcReading told = TICKING;
    std::vector<std::string> said;
    told.context = &said;
    told.waiting = [](void* context, const char* device) { static_cast<std::vector<std::string>*>(context)->push_back(device); };
    EXPECT_EQ(measure_hardware_clock(behind, told), k.error);
    EXPECT_EQ(said, k.polls > 1000 ? std::vector<std::string>{"/dev/rtc"} : std::vector<std::string>{});
    EXPECT_EQ(rtc.sleeps.size(), k.polls);
    for (const std::int64_t ns : rtc.sleeps) ASSERT_EQ(ns, 1'000'000);
    if (k.error != 0) return;
    EXPECT_TRUE(rtc.closed);
    EXPECT_NEAR(behind, k.behind, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Table, MeasureHardwareClock, testing::Values(
    // The RTC 2.25 s ahead, read at .3000004: it turns 450 ms on, seen 0.4 us
    // after, between the reads at .7490004 and .7500004: taken at .7495004.
    MeasureCase{"rtc_ahead", 300'000'400, 2'250'000'000, false, 450, 2.2504996},
    MeasureCase{"rtc_ahead_in_local_time", 300'000'400, 2'250'000'000, true, 450, 2.2504996},
    // The clock 0.6 s ahead of the RTC: it turns at .6, seen at once, taken at .5995.
    MeasureCase{"clock_ahead", 300'000'000, -600'000'000, false, 300, -0.5995},
    MeasureCase{"clock_ahead_in_local_time", 300'000'000, -600'000'000, true, 300, -0.5995},
    // Just after an edge: a whole second of polls to the next, seen 0.1 us after.
    MeasureCase{"just_after_an_edge", 100, 0, false, 1000, 0.0004999},
    MeasureCase{"never_turns", 0, 0, false, 1100, 0.0, ETIMEDOUT},
    MeasureCase{"cannot_open", 0, 0, false, 0, 0.0, EACCES}),
    [](const auto& info) { return std::string(info.param.name); });

// At a new boot a two-rate run adds what the measure found: a local-time RTC
// 2.25 s ahead owes 2.25 s beyond the 36 h at the RTC's rate.
TEST_F(MeasureHardwareClock, GivesANewBootsTwoRateRunWhatTheBootLost) {
    rtc = {};
    rtc.now = S * NANOS_PER_SECOND + 300'000'400;
    rtc.ahead = 2'250'000'000;
    rtc.local = true;
    const StateRecord last{static_cast<std::int32_t>(S - 129600), 0.25f};
    Observation seen;
    seen.rate = 10.0f;
    seen.off_rate = 2.0f;
    seen.now = S;
    seen.state = {FileStatus::Ok, last};
    seen.boot.id = BootId{9, 9, 9};
    seen.boot.monotonic = 36000 * NANOS_PER_SECOND;
    ClocksRecord before;
    before.paired = encode_state(last);
    before.boot.id = BootId{1, 2, 3};
    seen.clocks = {FileStatus::Ok, before};
    ASSERT_TRUE(needs_measure(seen));
    seen.measure_error = measure_hardware_clock(seen.behind_rtc, TICKING);
    ASSERT_EQ(seen.measure_error, 0);
    const Plan plan = decide(seen);
    ASSERT_EQ(plan.kind, Plan::Step);
    EXPECT_FLOAT_EQ(plan.measurement.accrued, 2.0f * 129600 / 86400 + 2.2504996f);
    EXPECT_EQ(plan.seconds, 5);  // 3 + 2.25 + the 0.25 carried
}

}  // namespace
}  // namespace tickwise
