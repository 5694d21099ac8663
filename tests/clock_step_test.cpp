// The clock lines' fields: the local time of the moment as read and of the
// stepped moment, the hundredths as read, across the date and daylight saving.

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <ctime>
#include <string>

#include "core/clock_step.h"
#include "scratch.h"

namespace tickwise {
namespace {

using testing::utc;

struct FieldsCase {
    const char* name;
    const char* tz;
    std::int64_t read;  // seconds since 1970
    std::int64_t seconds;
    int hundredths;
    std::array<int, 4> before;  // hours, minutes, seconds, hundredths
    std::array<int, 4> after;
};

std::array<int, 4> as_array(const ClockFields& f) { return {f.hours, f.minutes, f.seconds, f.hundredths}; }

class ClockLines : public ::testing::TestWithParam<FieldsCase> {
protected:
    void SetUp() override {
        if (const char* tz = std::getenv("TZ")) saved_ = tz, had_ = true;
        setenv("TZ", GetParam().tz, 1);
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

TEST_P(ClockLines, AreTheLocalTimeOfEachMoment) {
    const FieldsCase& k = GetParam();
    EXPECT_EQ(as_array(clock_fields(k.read, k.hundredths, 0)), k.before);
    EXPECT_EQ(as_array(clock_fields(k.read + k.seconds, k.hundredths, 0)), k.after);
}

INSTANTIATE_TEST_SUITE_P(Table, ClockLines, ::testing::Values(
    FieldsCase{"worked_example", "UTC", utc(1996, 1, 16, 10, 59, 58), 15, 40, {10, 59, 58, 40}, {11, 0, 13, 40}},
    FieldsCase{"midnight", "UTC", utc(1996, 1, 16, 23, 59, 59), 1, 0, {23, 59, 59, 0}, {0, 0, 0, 0}},
    FieldsCase{"year", "UTC", utc(1999, 12, 31, 23, 59, 59), 2, 50, {23, 59, 59, 50}, {0, 0, 1, 50}},
    FieldsCase{"more_than_a_day", "UTC", utc(1996, 1, 16, 20, 0, 0), 3 * 86400 + 61, 12, {20, 0, 0, 12}, {20, 1, 1, 12}},
    FieldsCase{"offset_kept", "Europe/Madrid", utc(2026, 3, 28, 23, 59, 59), 1, 0, {0, 59, 59, 0}, {1, 0, 0, 0}},
    FieldsCase{"negative_offset", "America/New_York", utc(2027, 1, 1, 4, 0, 0), 3600, 0, {23, 0, 0, 0}, {0, 0, 0, 0}},
    // Madrid: 02:00 CET springs to 03:00 CEST, and 03:00 CEST falls back to 02:00 CET.
    FieldsCase{"into_summer_time", "Europe/Madrid", utc(2026, 3, 29, 0, 59, 59), 1, 0, {1, 59, 59, 0}, {3, 0, 0, 0}},
    FieldsCase{"into_winter_time", "Europe/Madrid", utc(2026, 10, 25, 0, 59, 59), 1, 7, {2, 59, 59, 7}, {2, 0, 0, 7}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tickwise
