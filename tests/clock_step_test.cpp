// The clock record's calendar arithmetic: the step carried into the date.

#include <gtest/gtest.h>

#include "core/clock_step.h"

namespace tickwise {
namespace {

DATETIME dt(int y, int mo, int d, int h, int mi, int s, int hs, int offset = 0) {
    DATETIME r;
    r.year = y, r.month = mo, r.day = d, r.hours = h, r.minutes = mi, r.seconds = s;
    r.hundredths = hs, r.utc_offset = offset;
    return r;
}

struct AdvanceCase {
    const char* name;
    DATETIME read;
    std::int64_t seconds;
    DATETIME expected;
    int weekday;
};

class Advance : public testing::TestWithParam<AdvanceCase> {};

TEST_P(Advance, CarriesIntoTheDate) {
    const AdvanceCase& k = GetParam();
    const DATETIME& e = k.expected;
    const DATETIME a = advance(k.read, k.seconds, e.utc_offset);
    EXPECT_EQ((std::array{a.year, a.month, a.day, a.hours, a.minutes, a.seconds, a.hundredths}),
              (std::array{e.year, e.month, e.day, e.hours, e.minutes, e.seconds, e.hundredths}));
    EXPECT_EQ(a.utc_offset, e.utc_offset);
    EXPECT_EQ(a.weekday, k.weekday);
}

INSTANTIATE_TEST_SUITE_P(Table, Advance, testing::Values(
    AdvanceCase{"worked_example", dt(1996, 1, 16, 10, 59, 58, 40), 15, dt(1996, 1, 16, 11, 0, 13, 40), 2},
    AdvanceCase{"hour", dt(2026, 6, 1, 22, 59, 59, 5), 1, dt(2026, 6, 1, 23, 0, 0, 5), 1},
    AdvanceCase{"midnight", dt(1996, 1, 16, 23, 59, 59, 0), 1, dt(1996, 1, 17, 0, 0, 0, 0), 3},
    AdvanceCase{"month", dt(2026, 4, 30, 23, 59, 30, 99), 45, dt(2026, 5, 1, 0, 0, 15, 99), 5},
    AdvanceCase{"year", dt(1999, 12, 31, 23, 59, 59, 50), 2, dt(2000, 1, 1, 0, 0, 1, 50), 6},
    AdvanceCase{"leap_day", dt(2024, 2, 28, 23, 59, 59, 0), 1, dt(2024, 2, 29, 0, 0, 0, 0), 4},
    AdvanceCase{"no_leap_day_in_2100", dt(2100, 2, 28, 23, 59, 59, 0), 1, dt(2100, 3, 1, 0, 0, 0, 0), 1},
    AdvanceCase{"more_than_a_day", dt(1996, 1, 16, 20, 0, 0, 12), 3 * 86400 + 61, dt(1996, 1, 19, 20, 1, 1, 12), 5},
    AdvanceCase{"a_year", dt(1996, 3, 1, 12, 0, 0, 0), 365 * 86400, dt(1997, 3, 1, 12, 0, 0, 0), 6},
    // The moment moves by exactly the step, shown at the new moment's offset.
    AdvanceCase{"offset_kept", dt(2026, 3, 29, 0, 59, 59, 0, 3600), 1, dt(2026, 3, 29, 1, 0, 0, 0, 3600), 0},
    AdvanceCase{"negative_offset", dt(2026, 12, 31, 23, 0, 0, 0, -5 * 3600), 3600, dt(2027, 1, 1, 0, 0, 0, 0, -5 * 3600), 5},
    // Madrid: 02:00 CET springs to 03:00 CEST, and 03:00 CEST falls back to 02:00 CET.
    AdvanceCase{"into_summer_time", dt(2026, 3, 29, 1, 59, 59, 0, 3600), 1, dt(2026, 3, 29, 3, 0, 0, 0, 7200), 0},
    AdvanceCase{"into_winter_time", dt(2026, 10, 25, 2, 59, 59, 7, 7200), 1, dt(2026, 10, 25, 2, 0, 0, 7, 3600), 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MomentOf, UsesTheOffsetTheRecordCarries) {
    // 02:30 on 2026-10-25 in Madrid happens twice; the offset says which.
    EXPECT_EQ(moment_of(dt(2026, 10, 25, 2, 30, 0, 0, 7200)).time_since_epoch().count(), 1792888200);
    EXPECT_EQ(moment_of(dt(2026, 10, 25, 2, 30, 0, 0, 3600)).time_since_epoch().count(), 1792891800);
}

}  // namespace
}  // namespace tickwise
