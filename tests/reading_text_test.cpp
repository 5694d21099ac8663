// The readings' text: typed times in their forms and zones, the dates that do
// not exist, offsets seen by eye, the uncertainties after them, and the
// decimals the edition writes, rounded from the exact value.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iomanip>
#include <limits>
#include <ostream>
#include <random>
#include <string>

#include "core/reading_text.h"
#include "report/decimal.h"

namespace tickwise {

// GoogleTest finds this printer by argument-dependent lookup, so it must stand in tickwise, the
// namespace of the enum. Inside the unnamed namespace below it would not be found, and a failed
// status check would show a bare number. Whatever is neither Ok nor NotATime prints as NoSuchDate,
// so a new status needs a branch here.
void PrintTo(ReadingText::Status status, std::ostream* os) {
    *os << (status == ReadingText::Ok ? "Ok" : status == ReadingText::NotATime ? "NotATime" : "NoSuchDate");
}

namespace {

constexpr auto OK = ReadingText::Ok;
constexpr auto NOT_A_TIME = ReadingText::NotATime;
constexpr auto NO_SUCH_DATE = ReadingText::NoSuchDate;

// Seconds since 1970 of a UTC "YYYY-MM-DD HH:MM:SS".
std::int64_t utc(const char* text) {
    // Zeroed first, since sscanf fills in six fields and timegm reads the struct as a whole.
    tm t{};
    // The failure is recorded but does not stop the function: a bad table entry still yields some
    // number, and the message tells where it came from.
    if (std::sscanf(text, "%d-%d-%d %d:%d:%d", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour, &t.tm_min, &t.tm_sec) != 6)
        ADD_FAILURE() << "bad UTC text " << text;
    // struct tm counts years from 1900 and months from 0: March 2026 goes in as 126 and 2.
    t.tm_year -= 1900;
    t.tm_mon -= 1;
    // timegm reads the fields as UTC whatever TZ holds, so the expected moments stay right while a
    // ZoneFixture has another zone in force. mktime here would shift them along with the parser
    // under test.
    return timegm(&t);
}

// Sets TZ for a test, and puts it back.
class ZoneFixture {
public:
    // TZ belongs to the whole process, so the object has to live for as long as the test parses.
    // tzset makes the C library take up the new value at once, not at some later call that happens
    // to reread it.
    explicit ZoneFixture(const char* tz) {
        // The old value is copied before setenv, which may invalidate the pointer getenv returned.
        // had_ is kept apart from the text because an unset TZ and an empty one mean different
        // zones.
        if (const char* old = std::getenv("TZ")) saved_ = old, had_ = true;
        setenv("TZ", tz, 1);
        tzset();
    }
    // Runs on every way out of the test body, the early return of a failed ASSERT included, so one
    // failing case does not leave its zone to the next.
    ~ZoneFixture() {
        if (had_)
            setenv("TZ", saved_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    // A copy of the old text, read again only when had_ is true.
    std::string saved_;
    bool had_ = false;
};

// One typed time and what should come of it. The defaults let a case name just what sets it apart,
// and the designated initializers must follow the order of the fields. A case that expects Ok must
// give utc, because the test passes it straight to sscanf.
struct TimeCase {
    const char* name;
    const char* text;
    ReadingText::Status status = OK;
    const char* utc = nullptr;  // the moment, when Ok
    // Digits past the ninth are cut off, not rounded: .1234567899 gives 123456789.
    long nanoseconds = 0;
    // The same constant the test hands to the parser as its default, so a case that leaves it out
    // checks that a text without an uncertainty gets the default back.
    double sigma = READING_SIGMA;
    const char* tz = "UTC";
    // The clock's moment, from which an undated time gets its day. At 00:30:00, a typed 12:30:05
    // lies 12 h 5 s ahead on the same day but 11 h 59 min 55 s back on the day before, so the day
    // before is expected. The default falls on the day Madrid's clocks go forward, which
    // MadridGapToday relies on: its 02:30:00 does not exist that day.
    const char* today = "2026-03-29 12:00:00";  // UTC
};

// Without this GoogleTest would dump the struct's bytes, pointers among them, which tell nothing
// and can differ from run to run.
void PrintTo(const TimeCase& k, std::ostream* os) { *os << '"' << k.text << "\" in " << k.tz; }

// Shared by the two tables below, Text and Calendar, so both go through the same checks.
class ReadingTime : public testing::TestWithParam<TimeCase> {};

TEST_P(ReadingTime, Parses) {
    const TimeCase& k = GetParam();
    // Must come before the parse, which reads local times in the zone that TZ names.
    const ZoneFixture zone(k.tz);
    const ReadingText r = parse_reading_time(k.text, utc(k.today), READING_SIGMA);
    // A wrong status ends the case here, as the moment and the sigma would mean nothing after it.
    ASSERT_EQ(r.status, k.status) << k.text;
    // What the command line refuses before the clock is read is exactly what is
    // no time whatever the day and the zone: all but a moment before 1970.
    const bool before_1970 = std::strstr(k.name, "1970") != nullptr;
    // The check without a clock should accept NO_SUCH_DATE texts too, since their form is right.
    // The exception goes by the case's name: a time refused for lying before 1970 needs 1970 in
    // its name, as in MadridEpochIsBefore1970, or this line expects the wrong answer.
    EXPECT_EQ(reading_time_well_formed(k.text, READING_SIGMA), k.status != NOT_A_TIME || before_1970) << k.text;
    // Refused cases leave utc null, so they must not reach the comparison below.
    if (k.status != OK) return;
    EXPECT_EQ(r.seconds, utc(k.utc)) << k.text;
    EXPECT_EQ(r.nanoseconds, k.nanoseconds) << k.text;
    // Compared exactly: a typed sigma should come out as the very double the compiler makes of the
    // same decimal.
    EXPECT_EQ(r.sigma, k.sigma) << k.text;
}

// GoogleTest wants these names unique within one instantiation and made of letters, digits and
// underscores, so a case's name can hold no blanks or hyphens.
std::string case_name(const testing::TestParamInfo<TimeCase>& info) { return info.param.name; }

// The forms, blanks, fractions and uncertainties, in UTC.
INSTANTIATE_TEST_SUITE_P(Text, ReadingTime, testing::Values(
    TimeCase{.name = "DateAndTime", .text = "2026-03-27 12:00:05", .utc = "2026-03-27 12:00:05"},
    TimeCase{.name = "TimeToday", .text = "12:00:05", .utc = "2026-03-29 12:00:05"},
    TimeCase{.name = "Blanks", .text = " \t2026-03-27 \t 12:00:05 \n", .utc = "2026-03-27 12:00:05"},
    TimeCase{.name = "OneDigitFields", .text = "2026-3-7 7:05:03", .utc = "2026-03-07 07:05:03"},
    TimeCase{.name = "Midnight", .text = "00:00:00", .utc = "2026-03-29 00:00:00"},
    TimeCase{.name = "LastSecond", .text = "23:59:59", .utc = "2026-03-29 23:59:59"},
    TimeCase{.name = "FractionPoint", .text = "12:00:05.25", .utc = "2026-03-29 12:00:05", .nanoseconds = 250000000},
    TimeCase{.name = "FractionComma", .text = "12:00:05,25", .utc = "2026-03-29 12:00:05", .nanoseconds = 250000000},
    TimeCase{.name = "NineDigits", .text = "12:00:05.000000001", .utc = "2026-03-29 12:00:05", .nanoseconds = 1},
    TimeCase{.name = "PastNineDigitsDropped", .text = "2026-03-27 12:00:05.1234567899",
             .utc = "2026-03-27 12:00:05", .nanoseconds = 123456789},
    TimeCase{.name = "PlusMinusUtf8", .text = "12:00:05 \xC2\xB1" "0.5", .utc = "2026-03-29 12:00:05", .sigma = 0.5},
    TimeCase{.name = "PlusMinusUtf8Tight", .text = "12:00:05\xC2\xB1" "0,5", .utc = "2026-03-29 12:00:05", .sigma = 0.5},
    TimeCase{.name = "PlusMinusAscii", .text = "12:00:05+-0.5", .utc = "2026-03-29 12:00:05", .sigma = 0.5},
    TimeCase{.name = "PlusMinusBlanks", .text = "12:00:05,5 +- 2 ", .utc = "2026-03-29 12:00:05",
             .nanoseconds = 500000000, .sigma = 2.0},
    TimeCase{.name = "LargestSigma", .text = "12:00:05 +-1000000", .utc = "2026-03-29 12:00:05", .sigma = 1e6},
    TimeCase{.name = "Epoch", .text = "1970-01-01 00:00:00", .utc = "1970-01-01 00:00:00"},
    TimeCase{.name = "Empty", .text = "", .status = NOT_A_TIME},
    TimeCase{.name = "OnlyBlanks", .text = "  ", .status = NOT_A_TIME},
    TimeCase{.name = "NoSeconds", .text = "12:00", .status = NOT_A_TIME},
    TimeCase{.name = "DateAlone", .text = "2026-03-27", .status = NOT_A_TIME},
    TimeCase{.name = "IsoT", .text = "2026-03-27T12:00:05", .status = NOT_A_TIME},
    TimeCase{.name = "TwoDigitYear", .text = "26-03-27 12:00:05", .status = NOT_A_TIME},
    TimeCase{.name = "Signed", .text = "+12:00:05", .status = NOT_A_TIME},
    TimeCase{.name = "ThreeDigitHour", .text = "012:00:05", .status = NOT_A_TIME},
    TimeCase{.name = "OneDigitMinute", .text = "12:0:05", .status = NOT_A_TIME},
    TimeCase{.name = "OneDigitSecond", .text = "12:00:5", .status = NOT_A_TIME},
    TimeCase{.name = "TrailingJunk", .text = "12:00:05 x", .status = NOT_A_TIME},
    TimeCase{.name = "TrailingLetter", .text = "12:00:05Z", .status = NOT_A_TIME},
    TimeCase{.name = "PointWithoutDigits", .text = "12:00:05.", .status = NOT_A_TIME},
    TimeCase{.name = "SignWithoutSigma", .text = "12:00:05 \xC2\xB1", .status = NOT_A_TIME},
    TimeCase{.name = "HalfOfPlusMinus", .text = "12:00:05 \xC2" "0.5", .status = NOT_A_TIME},
    TimeCase{.name = "SigmaWithoutSign", .text = "12:00:05 0.5", .status = NOT_A_TIME},
    TimeCase{.name = "NegativeSigma", .text = "12:00:05 +--0.5", .status = NOT_A_TIME},
    TimeCase{.name = "ZeroSigma", .text = "12:00:05 +-0,0", .status = NOT_A_TIME},
    TimeCase{.name = "SigmaOverMax", .text = "12:00:05 +-1000000.001", .status = NOT_A_TIME},
    TimeCase{.name = "JunkAfterSigma", .text = "12:00:05 +-0.5 s", .status = NOT_A_TIME},
    TimeCase{.name = "HourMinuteOut", .text = "25:61:00", .status = NOT_A_TIME},
    TimeCase{.name = "Hour24", .text = "24:00:00", .status = NOT_A_TIME},
    TimeCase{.name = "Minute60", .text = "12:60:00", .status = NOT_A_TIME},
    TimeCase{.name = "LeapSecond", .text = "2016-12-31 23:59:60", .status = NOT_A_TIME},
    TimeCase{.name = "Second60", .text = "12:00:60", .status = NOT_A_TIME},
    // A reading is taken now: before 1970 is a slip of the year.
    TimeCase{.name = "Before1970", .text = "1969-12-31 23:59:59", .status = NOT_A_TIME}),
    case_name);

// The calendar: days in their months, and the local times a zone skips or
// repeats.
INSTANTIATE_TEST_SUITE_P(Calendar, ReadingTime, testing::Values(
    TimeCase{.name = "Feb29InLeapYear", .text = "2024-02-29 12:00:00", .utc = "2024-02-29 12:00:00"},
    TimeCase{.name = "Feb29In2026", .text = "2026-02-29 12:00:00", .status = NO_SUCH_DATE},
    TimeCase{.name = "Feb30", .text = "2026-02-30 12:00:00", .status = NO_SUCH_DATE},
    TimeCase{.name = "Feb29In2000", .text = "2000-02-29 12:00:00", .utc = "2000-02-29 12:00:00"},
    TimeCase{.name = "Feb29In2100", .text = "2100-02-29 12:00:00", .status = NO_SUCH_DATE},
    TimeCase{.name = "April30", .text = "2026-04-30 12:00:00", .utc = "2026-04-30 12:00:00"},
    TimeCase{.name = "April31", .text = "2026-04-31 12:00:00", .status = NO_SUCH_DATE},
    TimeCase{.name = "Dec31", .text = "2026-12-31 23:59:59", .utc = "2026-12-31 23:59:59"},
    TimeCase{.name = "Jan32", .text = "2026-01-32 12:00:00", .status = NO_SUCH_DATE},
    TimeCase{.name = "Day0", .text = "2026-01-00 12:00:00", .status = NO_SUCH_DATE},
    TimeCase{.name = "Month0", .text = "2026-00-10 12:00:00", .status = NO_SUCH_DATE},
    TimeCase{.name = "Month13", .text = "2026-13-01 12:00:00", .status = NO_SUCH_DATE},
    TimeCase{.name = "MadridWinter", .text = "2026-01-15 12:00:00", .utc = "2026-01-15 11:00:00",
             .tz = "Europe/Madrid"},
    TimeCase{.name = "MadridSummer", .text = "2026-07-15 12:00:00", .utc = "2026-07-15 10:00:00",
             .tz = "Europe/Madrid"},
    TimeCase{.name = "MadridBeforeGap", .text = "2026-03-29 01:59:59", .utc = "2026-03-29 00:59:59",
             .tz = "Europe/Madrid"},
    TimeCase{.name = "MadridGap", .text = "2026-03-29 02:30:00", .status = NO_SUCH_DATE, .tz = "Europe/Madrid"},
    TimeCase{.name = "MadridGapStart", .text = "2026-03-29 02:00:00", .status = NO_SUCH_DATE, .tz = "Europe/Madrid"},
    TimeCase{.name = "MadridGapToday", .text = "02:30:00", .status = NO_SUCH_DATE, .tz = "Europe/Madrid"},
    TimeCase{.name = "MadridAfterGap", .text = "2026-03-29 03:00:00", .utc = "2026-03-29 01:00:00",
             .tz = "Europe/Madrid"},
    // The hour that happens twice: the first, in summer time.
    TimeCase{.name = "MadridRepeatFirst", .text = "2026-10-25 02:30:00", .utc = "2026-10-25 00:30:00",
             .tz = "Europe/Madrid"},
    TimeCase{.name = "MadridBeforeRepeat", .text = "2026-10-25 01:59:59", .utc = "2026-10-24 23:59:59",
             .tz = "Europe/Madrid"},
    TimeCase{.name = "MadridAfterRepeat", .text = "2026-10-25 03:00:00", .utc = "2026-10-25 02:00:00",
             .tz = "Europe/Madrid"},
    // Dublin's summer is its standard time (tm_isdst = 0): still the first.
    TimeCase{.name = "DublinRepeatFirst", .text = "2026-10-25 01:30:00", .utc = "2026-10-25 00:30:00",
             .tz = "Europe/Dublin"},
    // Moscow went from +4 to +3 for good: repeated with no daylight saving.
    TimeCase{.name = "MoscowRepeatFirst", .text = "2014-10-26 01:30:00", .utc = "2014-10-25 21:30:00",
             .tz = "Europe/Moscow"},
    // Samoa skipped 2011-12-30 whole.
    TimeCase{.name = "SamoaSkippedDay", .text = "2011-12-30 12:00:00", .status = NO_SUCH_DATE, .tz = "Pacific/Apia"},
    TimeCase{.name = "MadridEpochIsBefore1970", .text = "1970-01-01 00:30:00", .status = NOT_A_TIME,
             .tz = "Europe/Madrid"},
    // Today is the local date of `today`: already 1 July in Madrid, still
    // 30 June in New York.
    TimeCase{.name = "TodayPastMidnightMadrid", .text = "00:10:00", .utc = "2026-06-30 22:10:00",
             .tz = "Europe/Madrid", .today = "2026-06-30 23:30:00"},
    TimeCase{.name = "TodayPastMidnightUtc", .text = "00:10:00", .utc = "2026-07-01 00:10:00",
             .today = "2026-07-01 00:30:00"},
    TimeCase{.name = "TodayBeforeMidnightNewYork", .text = "23:00:00", .utc = "2026-07-01 03:00:00",
             .tz = "America/New_York", .today = "2026-07-01 02:00:00"},
    // An undated time is the one nearest the clock: across midnight either way,
    // and within half a day, so that a 12-hour slip reads as one.
    TimeCase{.name = "NearestIsYesterday", .text = "23:59:58", .utc = "2027-01-05 23:59:58",
             .today = "2027-01-06 00:00:02"},
    TimeCase{.name = "NearestIsTomorrow", .text = "00:00:02", .utc = "2027-01-06 00:00:02",
             .today = "2027-01-05 23:59:58"},
    TimeCase{.name = "AnHourOffIsToday", .text = "13:00:05", .utc = "2027-01-05 13:00:05",
             .today = "2027-01-05 12:00:00"},
    TimeCase{.name = "TwelveHoursOffIsTheNearerDay", .text = "12:30:05", .utc = "2027-01-04 12:30:05",
             .today = "2027-01-05 00:30:00"},
    TimeCase{.name = "NearestMadridAcrossMidnight", .text = "23:59:58", .utc = "2027-01-05 22:59:58",
             .tz = "Europe/Madrid", .today = "2027-01-05 23:00:02"},
    // In the hour that happens twice, the pass nearer the clock.
    TimeCase{.name = "MadridRepeatNearerIsTheSecond", .text = "02:40:00", .utc = "2026-10-25 01:40:00",
             .tz = "Europe/Madrid", .today = "2026-10-25 01:50:00"},
    TimeCase{.name = "MadridRepeatNearerIsTheFirst", .text = "02:40:00", .utc = "2026-10-25 00:40:00",
             .tz = "Europe/Madrid", .today = "2026-10-25 00:50:00"}),
    case_name);

// The caller's default is held to the same rule as a typed sigma, but only when the text brings
// none of its own.
TEST(ReadingTimeDefault, SigmaPassedThroughAndChecked) {
    const ZoneFixture zone("UTC");
    const std::int64_t today = utc("2026-03-29 12:00:00");
    EXPECT_EQ(parse_reading_time("12:00:05", today, 0.75).sigma, 0.75);
    EXPECT_EQ(parse_reading_time("12:00:05", today, 0.0).status, NOT_A_TIME);
    // NaN compares false with everything, so a check written as sigma <= 0 would let it through.
    EXPECT_EQ(parse_reading_time("12:00:05", today, std::numeric_limits<double>::quiet_NaN()).status, NOT_A_TIME);
    // The text's own 0.5 takes the place of the default, so the unusable 0.0 does no harm.
    EXPECT_EQ(parse_reading_time("12:00:05 +-0.5", today, 0.0).sigma, 0.5);
}

// One typed offset and its expected reading. There is a plain ok in place of a status, as no
// calendar is involved, and a case expected to fail leaves seconds and sigma unchecked.
struct OffsetCase {
    const char* name;
    const char* text;
    bool ok = true;
    double seconds = 0.0;
    // Again the default that the test passes in, so plain numbers check that it comes through.
    double sigma = BEHIND_SIGMA;
};

void PrintTo(const OffsetCase& k, std::ostream* os) { *os << '"' << k.text << '"'; }

class ParseOffset : public testing::TestWithParam<OffsetCase> {};

TEST_P(ParseOffset, Parses) {
    const OffsetCase& k = GetParam();
    const OffsetText r = parse_offset(k.text, BEHIND_SIGMA);
    ASSERT_EQ(r.ok, k.ok) << k.text;
    if (!k.ok) return;
    // Equality, not nearness: the parser is expected to give the nearest double, and the compiler
    // rounds the table's literals the same way. A result one unit off in the last place has to
    // fail.
    EXPECT_EQ(r.seconds, k.seconds) << k.text;
    EXPECT_EQ(r.sigma, k.sigma) << k.text;
}

// Halfway between 1 and the next double, which is even; a digit far past it
// tips it over.
const std::string HALFWAY = "1.00000000000000011102230246251565404236316680908203125";
// The last 1 is the 1154th decimal. A parser that drops far digits must still remember that
// something other than zero was there, or it takes this for the tie and rounds to 1.0 where the
// next double, 1 + 2^-52, is nearest.
const std::string PAST_HALFWAY = HALFWAY + std::string(1100, '0') + "1";
// The largest double is about 1.8e308, so this power of ten still fits and the one below does not.
// The table keeps c_str() pointers into these strings, which is why they are named objects that
// last as long as the program and not temporaries.
const std::string ONE_AND_308_ZEROS = "1" + std::string(308, '0');
const std::string ONE_AND_309_ZEROS = "1" + std::string(309, '0');

// The characters +- are read by their place: after a number, as in 27+-0,5, they introduce the
// sigma, while at the start, as in +-3, they are two signs and refused.
INSTANTIATE_TEST_SUITE_P(Forms, ParseOffset, testing::Values(
    OffsetCase{.name = "Whole", .text = "27", .seconds = 27.0},
    OffsetCase{.name = "NegativeComma", .text = "-3,5", .seconds = -3.5},
    OffsetCase{.name = "PlusPointAndSigma", .text = "+0.25 \xC2\xB1" "2", .seconds = 0.25, .sigma = 2.0},
    OffsetCase{.name = "AsciiSigmaTight", .text = "27+-0,5", .seconds = 27.0, .sigma = 0.5},
    OffsetCase{.name = "Blanks", .text = "  -27  ", .seconds = -27.0},
    OffsetCase{.name = "Zero", .text = "0", .seconds = 0.0},
    OffsetCase{.name = "LeadingZeros", .text = "007.50", .seconds = 7.5},
    // The nearest double, as strtod gives it, past the digits kept too.
    OffsetCase{.name = "NearestDouble", .text = "10.575", .seconds = 10.575},
    OffsetCase{.name = "LongFraction", .text = "0.1000000000000000000000000000000000000000000000001", .seconds = 0.1},
    OffsetCase{.name = "Halfway", .text = HALFWAY.c_str(), .seconds = 1.0},
    OffsetCase{.name = "PastHalfway", .text = PAST_HALFWAY.c_str(), .seconds = 1.0 + 0x1p-52},
    OffsetCase{.name = "Largest", .text = ONE_AND_308_ZEROS.c_str(), .seconds = 1e308},
    OffsetCase{.name = "NotFinite", .text = ONE_AND_309_ZEROS.c_str(), .ok = false},
    OffsetCase{.name = "Empty", .text = "", .ok = false},
    OffsetCase{.name = "SignAlone", .text = "-", .ok = false},
    OffsetCase{.name = "SignThenBlank", .text = "- 3", .ok = false},
    OffsetCase{.name = "TwoSigns", .text = "+-3", .ok = false},
    OffsetCase{.name = "NoWholeDigits", .text = ".5", .ok = false},
    OffsetCase{.name = "PointWithoutDigits", .text = "27.", .ok = false},
    OffsetCase{.name = "TwoSeparators", .text = "3,5,1", .ok = false},
    OffsetCase{.name = "Exponent", .text = "1e3", .ok = false},
    OffsetCase{.name = "Unit", .text = "27 s", .ok = false},
    OffsetCase{.name = "SigmaWithoutSign", .text = "27 2", .ok = false},
    OffsetCase{.name = "ZeroSigma", .text = "27 +-0", .ok = false},
    OffsetCase{.name = "SigmaOverMax", .text = "27 +-2000000", .ok = false},
    OffsetCase{.name = "Time", .text = "00:00:27", .ok = false}),
    [](const testing::TestParamInfo<OffsetCase>& info) { return std::string(info.param.name); });

// A value, how to write it and the text expected. The cases have no names, so the printer below is
// what identifies one in a failure.
struct DecimalCase {
    double value;
    int decimals;
    char point;
    const char* text;  // "" where nothing is written
};

// Seventeen significant digits tell any two doubles apart, so a value that only looks halfway
// shows on which side it lies.
void PrintTo(const DecimalCase& k, std::ostream* os) {
    *os << std::setprecision(17) << k.value << " with " << k.decimals << " decimals";
}

class FormatDecimal : public testing::TestWithParam<DecimalCase> {};

TEST_P(FormatDecimal, Writes) {
    const DecimalCase& k = GetParam();
    char out[40];
    // Filled with x so that a zero byte left over by chance cannot pass for the terminator: even
    // where nothing is written, out must come back as an empty string.
    std::memset(out, 'x', sizeof out);
    const std::size_t n = format_decimal(k.value, k.decimals, k.point, out, sizeof out);
    // The returned length leaves out the NUL, and is 0 for a refused value.
    EXPECT_EQ(n, std::strlen(k.text));
    EXPECT_STREQ(out, k.text) << k.value;
}

constexpr double INF = std::numeric_limits<double>::infinity();

// Rounding goes by the value the double holds, not the decimal typed in the source: 10.575 is
// stored just below the halfway point and gives 10.57, 0.005 just above and gives 0.01. A true tie
// goes away from zero, so 0.125 gives 0.13 where printf's usual ties-to-even gives 0.12. A
// negative value that rounds to zero keeps its sign, but negative zero has none. Decimals run from
// 0 to 3 and magnitudes stay below 2^64.
INSTANTIATE_TEST_SUITE_P(Values, FormatDecimal, testing::Values(
    DecimalCase{.value = 0.0, .decimals = 2, .point = '.', .text = "0.00"},
    DecimalCase{.value = 10.5712, .decimals = 2, .point = ',', .text = "10,57"},
    DecimalCase{.value = 37.0 / 3.5, .decimals = 2, .point = '.', .text = "10.57"},
    DecimalCase{.value = 0.005, .decimals = 2, .point = '.', .text = "0.01"},  // 0.005000000000000000104...
    DecimalCase{.value = -0.005, .decimals = 2, .point = '.', .text = "-0.01"},
    DecimalCase{.value = 10.575, .decimals = 2, .point = '.', .text = "10.57"},  // 10.574999999999999289...
    DecimalCase{.value = 9.995, .decimals = 2, .point = '.', .text = "9.99"},    // 9.9949999999999992184...
    DecimalCase{.value = 9.996, .decimals = 2, .point = ',', .text = "10,00"},
    DecimalCase{.value = 0.125, .decimals = 2, .point = '.', .text = "0.13"},  // exactly halfway
    DecimalCase{.value = -0.125, .decimals = 2, .point = '.', .text = "-0.13"},
    DecimalCase{.value = 2.5, .decimals = 0, .point = '.', .text = "3"},
    DecimalCase{.value = -2.5, .decimals = 0, .point = '.', .text = "-3"},
    DecimalCase{.value = 0.0005, .decimals = 3, .point = '.', .text = "0.001"},
    DecimalCase{.value = -0.001, .decimals = 2, .point = '.', .text = "-0.00"},
    DecimalCase{.value = -0.0, .decimals = 2, .point = '.', .text = "0.00"},
    DecimalCase{.value = 5e-324, .decimals = 3, .point = '.', .text = "0.000"},
    DecimalCase{.value = 1e6, .decimals = 2, .point = '.', .text = "1000000.00"},
    DecimalCase{.value = -86399.995, .decimals = 2, .point = ',', .text = "-86399,99"},  // -86399.994999999995...
    DecimalCase{.value = 18446744073709549568.0, .decimals = 3, .point = '.', .text = "18446744073709549568.000"},
    DecimalCase{.value = 18446744073709551616.0, .decimals = 2, .point = '.', .text = ""},
    DecimalCase{.value = INF, .decimals = 2, .point = '.', .text = ""},
    DecimalCase{.value = -INF, .decimals = 2, .point = '.', .text = ""},
    DecimalCase{.value = std::numeric_limits<double>::quiet_NaN(), .decimals = 2, .point = '.', .text = ""},
    DecimalCase{.value = 1.0, .decimals = 4, .point = '.', .text = ""},
    DecimalCase{.value = 1.0, .decimals = -1, .point = '.', .text = ""}));

TEST(FormatDecimalBuffer, NothingWhenTooSmall) {
    char out[8];
    EXPECT_EQ(format_decimal(10.5712, 2, '.', out, 6), 5u);  // "10.57" and its NUL
    EXPECT_STREQ(out, "10.57");
    // Clears the 10.57 of the call before, so the empty string expected next must be newly
    // written.
    std::memset(out, 'x', sizeof out);
    // The five characters would fit but their NUL would not, and a number cut short could be read
    // as another number: the result is nothing at all.
    EXPECT_EQ(format_decimal(10.5712, 2, '.', out, 5), 0u);
    EXPECT_STREQ(out, "");
    // With no room even for a NUL, the null pointer must not be written through.
    EXPECT_EQ(format_decimal(10.5712, 2, '.', nullptr, 0), 0u);
}

// The exact value's decimals, from the C library's exact expansion, rounded
// halfway away from zero on the digits. Every value tried is a multiple of
// 2^-93, which 93 decimals hold exactly.
std::string exact_rounding(double value, int decimals, char point) {
    char digits[128];
    // The sign is set aside so that the rounding works on the magnitude. A hundred decimals are
    // more than the 93 needed, so snprintf itself rounds nothing; with fewer, the digits would be
    // rounded twice.
    std::snprintf(digits, sizeof digits, "%.100f", value < 0.0 ? -value : value);
    std::string text = digits;
    const std::size_t dot = text.find('.');
    // The first digit to be dropped decides alone, because the expansion is exact: a 5 there means
    // half or more. For 0.125 with two decimals it is the 5, the text is cut to 0.12 and the carry
    // makes it 0.13. It has to be read before the resize removes it.
    bool up = text[dot + 1 + decimals] >= '5';
    // With no decimals the point goes too.
    text.resize(decimals == 0 ? dot : dot + 1 + decimals);
    // Carries from the last digit leftwards: a 9 turns to 0 and passes the carry on, any other
    // digit takes it and ends the loop. 9.996 with two decimals is cut to 9.99 and becomes 0.00
    // with up still set.
    for (std::size_t i = text.size(); up && i-- > 0;) {
        if (text[i] == '.') continue;
        if (text[i] != '9') {
            ++text[i];
            up = false;
        } else {
            text[i] = '0';
        }
    }
    // The carry ran past the first digit, so the number grows by one: 0.00 becomes 10.00 with the
    // 1 put in front.
    if (up) text.insert(text.begin(), '1');
    // Left until after the loop, which knows the separator by its point.
    if (decimals > 0) text[text.find('.')] = point;
    // The sign comes from the value and not from the rounded digits, so -0.001 with two decimals
    // gives -0.00, as the table above expects.
    return (value < 0.0 ? "-" : "") + text;
}

// Any value below 2^64: mantissas at random over 2^-40 to 2^64, and values on
// and beside the halfway points.
TEST(FormatDecimalExact, AgreesWithTheExactExpansion) {
    // A fixed seed, so that a failure comes back on the next run.
    std::mt19937_64 random(20260329);
    char out[40];
    for (int i = 0; i < 200000; ++i) {
        double value;
        switch (i % 3) {
        case 0:
            // The shift leaves 53 random bits, which a double holds exactly, and ldexp only moves
            // their exponent, by -93 to 10. That is where the multiples of 2^-93 come from. An
            // exponent under -100 would need more decimals than exact_rounding prints.
            value = std::ldexp(static_cast<double>(random() >> 11), static_cast<int>(random() % 104) - 93);
            break;
        case 1:
            // Steps of 0.000125. A draw of 500 gives 0.0625, which a double holds exactly and
            // which is a tie at three decimals.
            value = static_cast<double>(random() % 20000000) / 8000.0;  // many exactly halfway
            break;
        default:
            // An even draw lands on a half of the third decimal, such as 0.0105 from 20. Few of
            // these have an exact double, so the stored value falls slightly to one side, and
            // rounding the decimal as typed would go wrong.
            value = static_cast<double>(random() % 20000000) / 2000.0 + 0.0005;  // near halfway, either side
        }
        if (random() & 1) value = -value;
        // 0 to 3, the numbers of decimals that the table above expects to be accepted.
        const int decimals = static_cast<int>(random() % 4);
        const std::size_t n = format_decimal(value, decimals, ',', out, sizeof out);
        if (!(value > -18446744073709551616.0 && value < 18446744073709551616.0)) {
            ASSERT_EQ(n, 0u) << value;
            continue;
        }
        // Built from n characters and not up to the NUL, so a wrong returned length fails as well.
        // The first mismatch ends the test, which spares the log up to 200000 failures.
        ASSERT_EQ(std::string(out, n), exact_rounding(value, decimals, ',')) << value << " with " << decimals;
    }
}

// Seconds past a limit never read as the limit: a refusal of "more than a
// day" never says 86400 s.
TEST(FormatBeyond, NeverPrintsTheLimitForAValuePastIt) {
    // A value and the text expected for it beside a limit of 86400.
    struct Row {
        double value;
        char point;
        const char* text;  // "" for none
    };
    // The rows expect up to nine decimals with trailing zeros dropped. The double next to 86400 is
    // about 1.5e-11 above it, which nine decimals would round back to the limit, so
    // 86400.000000001 is expected instead. 86400.9999999999 may round to 86401, as that is still
    // past the limit. Negative values are measured by their magnitude, a value within the limit
    // such as 5.25 is written plainly, and from 1e9 up, or when not finite, nothing is written.
    for (const Row& k : {Row{86401.0, '.', "86401"}, Row{86400.0000001, '.', "86400.0000001"},
                         Row{86400.00000000001, '.', "86400.000000001"}, Row{-86400.00000000001, '.', "-86400.000000001"},
                         Row{std::nextafter(86400.0, 1e9), '.', "86400.000000001"}, Row{-86400.5, ',', "-86400,5"},
                         Row{86400.9999999999, '.', "86401"}, Row{5.25, '.', "5.25"}, Row{999999999.0, '.', "999999999"},
                         Row{1e9, '.', ""}, Row{-1e308, '.', ""}, Row{std::numeric_limits<double>::quiet_NaN(), '.', ""},
                         Row{std::numeric_limits<double>::infinity(), '.', ""}}) {
        char out[32];
        const std::size_t n = format_beyond(k.value, 86400.0, k.point, out, sizeof out);
        // Stops at the NUL, so together with the length below it checks that the two agree.
        EXPECT_EQ(std::string(out), k.text) << std::setprecision(17) << k.value;
        EXPECT_EQ(n, std::strlen(k.text));
    }
    // 86401 needs six bytes with its NUL. As with format_decimal, too small a buffer gets an empty
    // string and not the first digits.
    char small[4];
    EXPECT_EQ(format_beyond(86401.0, 86400.0, '.', small, sizeof small), 0u);
    EXPECT_STREQ(small, "");
}

}  // namespace
}  // namespace tickwise
