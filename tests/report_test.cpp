// The report's formats, its lines per report point, the catalogues and the diagnostics.

#include <gtest/gtest.h>

#include <bit>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <string>

#include "report/catalog.h"
#include "report/report.h"

namespace tickwise {
namespace {

struct FixedCase {
    std::uint32_t bits;  // the float, by its bits
    const char* text;
};

class FormatFixed6 : public testing::TestWithParam<FixedCase> {};

TEST_P(FormatFixed6, PrintsSixDecimalsRoundingHalfAway) {
    char out[FIXED6_MAX];
    const float value = std::bit_cast<float>(GetParam().bits);
    EXPECT_EQ(std::string(out, format_fixed6(value, out)), GetParam().text) << value;
}

INSTANTIATE_TEST_SUITE_P(Table, FormatFixed6, testing::Values(
    FixedCase{0x3C000000, "0.007813"},      // 0.0078125: a tie, away from zero (printf says 0.007812)
    FixedCase{0xBC000000, "-0.007813"},
    FixedCase{0x3A000000, "0.000488"},      // 2^-11 = 0.00048828125
    FixedCase{0x35800000, "0.000001"},      // 2^-20 = 0.00000095367...
    FixedCase{0x34800000, "0.000000"},      // 2^-22 = 0.000000238...
    FixedCase{0x00000001, "0.000000"},      // the smallest subnormal
    FixedCase{0x00000000, "0.000000"},
    FixedCase{0x80000000, "-0.000000"},     // the sign bit decides
    FixedCase{0xC0600000, "-3.500000"},
    FixedCase{0x47FD2000, "129600.000000"},
    FixedCase{0x41740000, "15.250000"},
    FixedCase{0x3E800000, "0.250000"},
    FixedCase{0x3F7FFFFF, "1.000000"},      // 0.99999994: the carry reaches the integer part
    FixedCase{0x4479FFFF, "999.999939"},
    FixedCase{0x7FC00000, "nan"},
    FixedCase{0xFFC00000, "-nan"},
    FixedCase{0x7F800000, "infinity"},
    FixedCase{0xFF800000, "-infinity"},
    FixedCase{0x7F7FFFFF, "340282346638528859811704183484516925440.000000"},
    FixedCase{0xFF7FFFFF, "-340282346638528859811704183484516925440.000000"}),
    [](const auto& info) { return "bits_" + std::to_string(info.param.bits); });

struct CalendarCase {
    const char* tz;
    std::int64_t time;
    const char* text;
};

class CalendarText : public testing::TestWithParam<CalendarCase> {};

TEST_P(CalendarText, IsTheFixedEnglishFormInLocalTime) {
    setenv("TZ", GetParam().tz, 1);
    tzset();
    char out[CALENDAR_MAX + 1];
    EXPECT_EQ(std::string(out, calendar_text(GetParam().time, out)), GetParam().text);
    unsetenv("TZ");
    tzset();
}

INSTANTIATE_TEST_SUITE_P(Table, CalendarText, testing::Values(
    CalendarCase{"UTC", 821822400, "Tue Jan 16 20:00:00 1996\n"},
    CalendarCase{"UTC", 821664000, "Mon Jan 15 00:00:00 1996\n"},
    CalendarCase{"UTC", 0, "Thu Jan  1 00:00:00 1970\n"},          // day padded with a blank
    CalendarCase{"UTC", INT32_MAX, "Tue Jan 19 03:14:07 2038\n"},
    CalendarCase{"UTC", std::int64_t{INT32_MAX} + 1, "Tue Jan 19 03:14:08 2038\n"},
    CalendarCase{"Europe/Madrid", 2210227200, "Sun Jan 15 09:00:00 2040\n"},
    CalendarCase{"America/New_York", 821822400, "Tue Jan 16 15:00:00 1996\n"},
    CalendarCase{"Europe/Madrid", 1774746000, "Sun Mar 29 03:00:00 2026\n"},  // just after the change
    CalendarCase{"UTC", -1, ""},
    CalendarCase{"UTC", INT32_MIN, ""}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// Every conversion each key takes, in order; a catalogue must match it.
constexpr const char* CONVERSIONS[MSG_COUNT] = {"", "", "s", "s", "f", "f", "f", "f", "f", "", "dddd", "dddd"};

std::string conversions_of(std::string_view text) {
    std::string found;
    for (std::size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == '%') found += text[++i];
    return found;
}

TEST(Catalogue, EveryKeyHasTheSameConversionsInBothEditions) {
    for (const MessageCatalog* catalog : {&CATALOG_EN, &CATALOG_ES})
        for (int key = 0; key < MSG_COUNT; ++key)
            EXPECT_EQ(conversions_of(catalog->texts[key]), CONVERSIONS[key])
                << catalog->program << " key " << key;
}

TEST(Catalogue, TextsAreAsciiButSpanishLettersInCodePage850) {
    // The report has only U and o with acute accent; the usage also a, i and u.
    const std::string_view report_letters = "\xE9\xA2", usage_letters = "\xE9\xA2\xA0\xA1\xA3";
    for (const MessageCatalog* catalog : {&CATALOG_EN, &CATALOG_ES}) {
        const bool es = catalog == &CATALOG_ES;
        for (std::string_view text : catalog->texts)
            for (char c : text)
                EXPECT_TRUE(c > 0 || (es && report_letters.find(c) != std::string_view::npos))
                    << catalog->program << ": byte " << int(static_cast<unsigned char>(c)) << " in " << text;
        for (char c : catalog->usage)
            EXPECT_TRUE(c > 0 || (es && usage_letters.find(c) != std::string_view::npos))
                << catalog->program << ": byte " << int(static_cast<unsigned char>(c)) << " in the usage";
    }
}

TEST(Catalogue, HeadLineValuesStartInTheEditionsColumn) {
    for (const auto& [catalog, column] : {std::pair{&CATALOG_EN, 13}, std::pair{&CATALOG_ES, 22}})
        for (MessageKey key : {MSG_LAST_UPDATE, MSG_NOW_STAMP, MSG_DIFFERENCE, MSG_DELAY_LINE})
            EXPECT_EQ(catalog->texts[key].find('%') + 1, std::size_t(column))
                << catalog->program << " key " << key;
}

TEST(ReportLines, EachPointPrintsItsKeysWithTypedValues) {
    Report report(CATALOG_EN, -1);
    report.measurement({-1, 0, -0.0f, -3.5f, 0.25f});
    report.total(-3.25f);
    report.line_break();
    report.clock_before({23, 5, 9, 0});
    report.clock_after({0, 0, 1, 99});
    EXPECT_EQ(report.text(),
              "    *--- Tickwise clock drift corrector ---* \n\n\n"
              " Steps a slow clock forward by the seconds it has lost\n"
              "Last Update \n"
              "Now ------- Thu Jan  1 00:00:00 1970\n\n"
              "Difference  -0.000000\n"
              "Delay ----- -3.500000\n\n"
              "Delay -3.500000 Delayed 0.250000 Accumulated -3.250000 \n"
              "Before 23:5:9:0 Now 0:0:1:99 ");
}

TEST(DiagnosticsLines, AreWholeLinesEvenWhenTooLong) {
    Diagnostics d(CATALOG_ES.program);
    d.error("cannot save duvavud.dat", ENOSPC);
    EXPECT_EQ(d.text(), "tickwise_es: cannot save duvavud.dat: No space left on device\n");
    const std::string huge(5000, 'x');
    d.line({huge});
    d.line({"dropped"});
    EXPECT_EQ(d.text().size(), 2048u);
    EXPECT_EQ(d.text().back(), '\n');
}

}  // namespace
}  // namespace tickwise
