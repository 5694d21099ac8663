// The report's formats, its lines per report point, the catalogues, the
// encoding and the diagnostics.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "report/catalog.h"
#include "report/report.h"
#include "scratch.h"

namespace tickwise {
namespace {

using tickwise::testing::iconv_cp850;

struct FixedCase {
    std::uint32_t bits;  // the float, by its bits
    const char* text;
};

class FormatFixed6 : public ::testing::TestWithParam<FixedCase> {};

TEST_P(FormatFixed6, PrintsSixDecimalsRoundingHalfAway) {
    char out[FIXED6_MAX];
    const float value = std::bit_cast<float>(GetParam().bits);
    EXPECT_EQ(std::string(out, format_fixed6(value, out)), GetParam().text) << value;
}

INSTANTIATE_TEST_SUITE_P(Table, FormatFixed6, ::testing::Values(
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

class CalendarText : public ::testing::TestWithParam<CalendarCase> {};

TEST_P(CalendarText, IsTheFixedEnglishFormInLocalTime) {
    setenv("TZ", GetParam().tz, 1);
    tzset();
    char out[CALENDAR_MAX + 1];
    EXPECT_EQ(std::string(out, calendar_text(GetParam().time, out)), GetParam().text);
    unsetenv("TZ");
    tzset();
}

INSTANTIATE_TEST_SUITE_P(Table, CalendarText, ::testing::Values(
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

TEST(Catalogue, EnglishIsAscii) {
    auto ascii = [](std::string_view text) {
        return std::all_of(text.begin(), text.end(), [](char c) { return c > 0; });
    };
    EXPECT_TRUE(ascii(CATALOG_EN.usage));
    for (std::string_view text : CATALOG_EN.texts) EXPECT_TRUE(ascii(text)) << text;
    for (std::string_view text : CATALOG_EN.diagnostics) EXPECT_TRUE(ascii(text)) << text;
}

// The C library's conversion is set against the catalogues' own table
// (which the build already checks covers every byte they use).
TEST(CodePage850, EachByteOfTheTableIsItsLetterInUtf8) {
    std::string letters;
    for (int c = 0x80; c <= 0xFF; ++c) {
        const std::string_view utf8 = cp850_to_utf8(static_cast<unsigned char>(c));
        if (utf8.empty()) continue;
        EXPECT_EQ(utf8, iconv_cp850(std::string(1, static_cast<char>(c)))) << "byte " << c;
        letters += utf8;
    }
    // What Spanish writes beyond ASCII.
    for (std::string_view letter : {"á", "é", "í", "ó", "ú", "Á", "É", "Í", "Ó", "Ú", "ñ", "Ñ", "ü", "Ü", "¿", "¡", "ª", "º", "«", "»"})
        EXPECT_NE(letters.find(letter), std::string::npos) << letter;
}

struct EncodingCase {
    bool journal;
    const char* lc_all;
    const char* lc_ctype;
    const char* lang;
    Encoding encoding;
};

class ChooseEncoding : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(ChooseEncoding, JournalThenTheFirstLocaleSetThenCodePage850) {
    const EncodingCase& k = GetParam();
    EXPECT_EQ(choose_encoding(k.journal, k.lc_all, k.lc_ctype, k.lang), k.encoding);
}

constexpr Encoding CP850 = Encoding::Cp850, UTF8 = Encoding::Utf8;

INSTANTIATE_TEST_SUITE_P(Table, ChooseEncoding, ::testing::Values(
    EncodingCase{false, nullptr, nullptr, nullptr, CP850},
    EncodingCase{false, "", "", "", CP850},
    EncodingCase{true, nullptr, nullptr, nullptr, UTF8},
    EncodingCase{true, "C", "POSIX", "es_ES.ISO-8859-1", UTF8},  // the journal, whatever the locale
    EncodingCase{false, "es_ES.UTF-8", nullptr, nullptr, UTF8},
    EncodingCase{false, nullptr, "C.UTF-8", nullptr, UTF8},
    EncodingCase{false, nullptr, nullptr, "es_MX.utf8", UTF8},
    EncodingCase{false, nullptr, nullptr, "es_ES.Utf-8@euro", UTF8},
    EncodingCase{false, "", "", "es_ES.UTF8", UTF8},             // empty is unset
    EncodingCase{false, "C", "es_ES.UTF-8", "es_ES.UTF-8", CP850},  // the first set decides
    EncodingCase{false, nullptr, "POSIX", "es_ES.UTF-8", CP850},
    EncodingCase{false, "es_ES.UTF-8", "C", "C", UTF8},
    EncodingCase{false, nullptr, nullptr, "es_ES", CP850},
    EncodingCase{false, nullptr, nullptr, "es_ES.ISO-8859-15", CP850},
    EncodingCase{false, nullptr, nullptr, "UTF-8", CP850},        // a codeset only after a dot
    EncodingCase{false, nullptr, nullptr, "es_ES.UTF-16", CP850},
    EncodingCase{false, nullptr, nullptr, "es_ES.utf", CP850},
    EncodingCase{false, nullptr, nullptr, "es_ES.UTF-8x", CP850}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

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

TEST(ReportLines, InUtf8AreTheCodePageBytesConverted) {
    Report cp850(CATALOG_ES, -1), utf8(CATALOG_ES, -1, Encoding::Utf8);
    for (Report* report : {&cp850, &utf8}) {
        report->measurement({821692800, 821822400, 129600.0f, 15.0f, 0.25f});
        report->total(15.25f);
        report->put(CATALOG_ES.usage);
    }
    EXPECT_NE(cp850.text(), utf8.text());
    EXPECT_EQ(utf8.text(), iconv_cp850(cp850.text()));
}

// A diagnostic's text with its %s filled in order.
std::string fill(std::string_view format, std::initializer_list<std::string_view> values) {
    std::string line;
    auto value = values.begin();
    for (std::size_t at; (at = format.find("%s")) != std::string_view::npos; format.remove_prefix(at + 2)) {
        line += format.substr(0, at);
        line += *value++;
    }
    return line + std::string(format);
}

std::string_view error_es(int error) {
    for (const ErrorText& e : CATALOG_ES.errors)
        if (e.error == error) return e.text;
    return {};
}

TEST(DiagnosticsLines, FillTheKeysTextWithValuesKeysAndErrorTexts) {
    const auto& es = CATALOG_ES.diagnostics;
    Diagnostics d(CATALOG_ES);
    d.line(DIAG_CANNOT_RESTORE, {DIAG_CANNOT_SET_CLOCK, Diagnostics::Value::error(EPERM), Diagnostics::Value::error(EIO)});
    d.line(DIAG_DRY_RUN_RTC_LOCAL, {"/dev/rtc0", "2026-03-29 03:00:00"});
    d.error(DIAG_CANNOT_SAVE_STATE, 4095);
    EXPECT_EQ(d.text(), "tickwise_es: " + fill(es[DIAG_CANNOT_RESTORE], {es[DIAG_CANNOT_SET_CLOCK], error_es(EPERM), error_es(EIO)}) + "\n" +
                        "tickwise_es: " + fill(es[DIAG_DRY_RUN_RTC_LOCAL], {"/dev/rtc0", "2026-03-29 03:00:00"}) + "\n" +
                        "tickwise_es: " + std::string(es[DIAG_CANNOT_SAVE_STATE]) + ": " + fill(es[DIAG_UNKNOWN_ERROR], {"4095"}) + "\n");

    // Values are given as they are; only the catalogue's texts are converted.
    Diagnostics utf8(CATALOG_ES, Encoding::Utf8);
    utf8.line(DIAG_DRY_RUN_STEP, {"\xA2"});
    const std::string_view step = es[DIAG_DRY_RUN_STEP];
    const std::size_t at = step.find("%s");
    EXPECT_EQ(utf8.text(), "tickwise_es: " + iconv_cp850(step.substr(0, at)) + "\xA2" + iconv_cp850(step.substr(at + 2)) + "\n");
}

TEST(DiagnosticsLines, ErrorTextsAreTheCLibrarysInEnglishAndTheCatalogsInSpanish) {
    for (int error = 0; error < 140; ++error) {
        Diagnostics d(CATALOG_EN);
        d.error(DIAG_CANNOT_SAVE_STATE, error);
        EXPECT_EQ(d.text(), "tickwise_en: cannot save duvavud.dat: " + std::string(std::strerror(error)) + "\n");
    }
    // Those the program can meet, each its own.
    for (int error : {EPERM, EACCES, ENOENT, EROFS, ENOSPC, EDQUOT, EIO, ELOOP, EISDIR, ENOTDIR, EBUSY, EINVAL, ENODEV,
                      ENXIO, EWOULDBLOCK, EOVERFLOW, EEXIST, ENOTTY, EXDEV, EINTR, ENOLCK, EMFILE, ENAMETOOLONG})
        EXPECT_FALSE(error_es(error).empty()) << std::strerror(error);
}

TEST(DiagnosticsLines, AreWholeLinesEvenWhenTooLongAndNeverCutALetter) {
    for (Encoding encoding : {Encoding::Cp850, Encoding::Utf8}) {
        for (std::size_t size = 1900; size < 2100; ++size) {
            Diagnostics d(CATALOG_ES, encoding);
            const std::string device(size, 'x');
            d.line(DIAG_CANNOT_SET_RTC, {std::string_view(device), Diagnostics::Value::error(EIO)});
            d.line(DIAG_NTP_WARNING);
            const std::string text(d.text());
            ASSERT_LE(text.size(), 2048u);
            ASSERT_EQ(text.back(), '\n');
            if (encoding == Encoding::Utf8) {
                // Half a letter would leave a lead byte without its follower.
                for (std::size_t i = 0; i < text.size(); ++i) {
                    if (static_cast<unsigned char>(text[i]) < 0xC0) continue;
                    ASSERT_TRUE(i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80)
                        << "cut at " << size;
                }
            }
        }
    }
    Diagnostics d(CATALOG_EN);
    const std::string huge(5000, 'x');
    d.line(DIAG_DRY_RUN_STEP, {std::string_view(huge)});
    d.line(DIAG_NTP_WARNING);
    EXPECT_EQ(d.text().size(), 2048u);
}

}  // namespace
}  // namespace tickwise
