// The report's formats, its lines per report point, the catalogues, the
// encoding and the diagnostics.

#include <gtest/gtest.h>

#include <cstdio>
#include <tuple>

#include <fcntl.h>
#include <iconv.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>

#include <sys/stat.h>

#include "platform/io.h"
#include "report/catalog.h"
#include "report/lines.h"
#include "report/report.h"
#include "scratch.h"

namespace tickwise {
namespace {

// Text from one codeset to another, as the C library's iconv converts it.
std::string iconv_text(std::string_view text, const char* from, const char* to) {
    // iconv_open takes the target codeset first and the source second, the reverse of this
    // function's own order. It reports a codeset it does not know as the value -1 cast to iconv_t,
    // not as a null.
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error(std::string("iconv has no ") + from + " to " + to);
    // iconv wants a non-const input pointer, so the text is copied. Four output bytes for each
    // input byte leave room for any growth between the codesets used here, and the extra one keeps
    // the buffer from being empty for an empty text.
    std::string in(text), out(4 * text.size() + 1, '\0');
    char* inp = in.data();
    char* outp = out.data();
    std::size_t inleft = in.size(), outleft = out.size();
    // iconv moves both pointers on and counts both sizes down as it goes. The descriptor is closed
    // before the result is looked at, so the throw below does not leak it.
    const std::size_t done = iconv(cd, &inp, &inleft, &outp, &outleft);
    iconv_close(cd);
    if (done == std::size_t(-1)) throw std::runtime_error(std::string("iconv cannot convert to ") + to);
    // What is left over tells how much was written: "á" from code page 850 to UTF-8 starts with 4
    // * 1 + 1 = 5 bytes of room, has 3 left, and so keeps 2.
    out.resize(out.size() - outleft);
    return out;
}

// Short names for the tables below. codeset tests for the first two and treats what remains as
// Latin-1, so a fourth encoding would need a branch of its own there.
constexpr Encoding CP850 = Encoding::Cp850, UTF8 = Encoding::Utf8, LATIN1 = Encoding::Latin1;

// The iconv name of each encoding. ISO-8859-15 for Latin-1: it agrees with
// ISO-8859-1 on every letter the catalogue uses, and is what es_ES@euro means.
const char* codeset(Encoding e) { return e == CP850 ? "CP850" : e == UTF8 ? "UTF-8" : "ISO-8859-15"; }

// Text written here in UTF-8, in an encoding.
std::string in(Encoding e, std::string_view utf8) { return iconv_text(utf8, "UTF-8", codeset(e)); }

// Bits rather than decimal literals, because a literal cannot spell the sign of a NaN and would
// hide which side of a tie the stored float falls on.
struct FixedCase {
    std::uint32_t bits;  // the float, by its bits
    const char* text;
};

// The leading :: is needed: tickwise has a testing namespace of its own, where Scratch lives, and
// a bare testing in here would find that one instead of GoogleTest's.
class FormatFixed6 : public ::testing::TestWithParam<FixedCase> {};

TEST_P(FormatFixed6, PrintsSixDecimalsRoundingHalfAway) {
    // The longest text in the table is the negative of the largest float: a sign, 39 digits, a
    // point and 6 decimals, 47 bytes, so FIXED6_MAX must not go below that.
    char out[FIXED6_MAX];
    const float value = std::bit_cast<float>(GetParam().bits);
    // The result is a length and the text is read by that length, not up to a terminator. Both
    // arguments are evaluated before the string is built, so the buffer is filled by the time it
    // is copied.
    EXPECT_EQ(std::string(out, format_fixed6(value, out)), GetParam().text) << value;
}

// The bits read as sign, exponent and fraction: 0xC0600000 has the sign set, exponent 128 for a
// factor of 2 and fraction 1.75, which gives -3.5. A case's name is made from its bits in decimal,
// as GoogleTest takes only letters, digits and underscores there, so two rows with the same bits
// would clash.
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

// One time seen from one zone. An empty text means that the formatter returns length 0, which is
// what a time before 1970 gives; the line end belongs to the text and vanishes with it.
struct CalendarCase {
    const char* tz;
    std::int64_t time;
    const char* text;
};

class CalendarText : public ::testing::TestWithParam<CalendarCase> {};

TEST_P(CalendarText, IsTheFixedEnglishFormInLocalTime) {
    // tzset makes the C library take up the new TZ, as localtime_r need not look at it again by
    // itself. The zone belongs to the whole process, so it is put back afterwards; the check
    // between is an EXPECT, which goes on after a failure and so still reaches the clean-up.
    setenv("TZ", GetParam().tz, 1);
    tzset();
    char out[CALENDAR_MAX + 1];
    EXPECT_EQ(std::string(out, calendar_text(GetParam().time, out)), GetParam().text);
    unsetenv("TZ");
    tzset();
}

// 821822400 is 44 hours after 821664000, hence Monday at midnight and Tuesday at 20:00, and five
// hours less in New York. The row past INT32_MAX widens to 64 bits before adding 1, as the sum
// would overflow an int; it shows that times do not wrap in 2038. 1774746000 is 01:00 UTC, the
// moment Madrid goes from 02:00 to 03:00.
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

// Collects the character after each percent sign, so "%d:%d" gives "dd". The inner ++i steps over
// that character, which keeps the second half of "%%" from starting a conversion of its own.
std::string conversions_of(std::string_view text) {
    std::string found;
    // Written as i + 1 < size, not i < size - 1: with an empty text the unsigned subtraction would
    // wrap to a huge bound. A lone percent sign at the very end is not counted.
    for (std::size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == '%') found += text[++i];
    return found;
}

// Whole strings are compared, so the number, the kind and the order of the conversions must all
// agree. A translation that moved a number ahead of a text would be caught here, before a value
// met the wrong conversion.
TEST(Catalogue, EveryKeyHasTheSameConversionsInBothEditions) {
    for (const MessageCatalog* catalog : {&CATALOG_EN, &CATALOG_ES})
        for (int key = 0; key < MSG_COUNT; ++key)
            EXPECT_EQ(conversions_of(catalog->texts[key]), CONVERSIONS[key])
                << catalog->program << " key " << key;
}

TEST(Catalogue, EnglishIsAscii) {
    // Where char is signed, a byte from 0x80 up is negative, so c > 0 turns it down, and a zero
    // byte inside a text as well.
    auto ascii = [](std::string_view text) {
        return std::all_of(text.begin(), text.end(), [](char c) { return c > 0; });
    };
    EXPECT_TRUE(ascii(CATALOG_EN.usage));
    EXPECT_TRUE(ascii(CATALOG_EN.try_help));
    for (std::string_view text : CATALOG_EN.texts) EXPECT_TRUE(ascii(text)) << text;
    for (std::string_view text : CATALOG_EN.diagnostics) EXPECT_TRUE(ascii(text)) << text;
}

// The table of letters set against the C library's iconv: each byte of code
// page 850 is its letter in UTF-8 and in both Latin-1s, and the compiler's
// conversion of the letter gives the byte back.
TEST(CodePage850, EachLetterIsTheCLibrarysInEveryEncoding) {
    // Gathers the UTF-8 form of each letter in the table, so that the check after the loop can
    // look for the ones Spanish needs.
    std::string letters;
    for (const Letter& l : LETTERS) {
        const std::string byte(1, static_cast<char>(l.cp850));
        const std::string utf8 = iconv_text(byte, "CP850", "UTF-8");
        for (Encoding e : {UTF8, LATIN1}) {
            // Descriptor -1 stands for no output: the test does not flush, it reads what the
            // report holds through text(). put takes code page 850 bytes and the report converts
            // them to its own encoding.
            Report report(CATALOG_ES, -1, e);
            report.put(byte);
            EXPECT_EQ(report.text(), iconv_text(byte, "CP850", codeset(e))) << utf8;
        }
        // The two Latin-1s must agree on every letter of the table. That is what lets codeset()
        // name ISO-8859-15 for both; a letter on which they differ would need two encodings.
        EXPECT_EQ(iconv_text(byte, "CP850", "ISO-8859-1"), iconv_text(byte, "CP850", "ISO-8859-15")) << utf8;
        // The way back: the two UTF-8 bytes must shrink to one, the very byte the table started
        // from. A return of 1 is the count of bytes produced, while -1 would mean no conversion.
        char back = 0;
        EXPECT_EQ(utf8_to_cp850(utf8, &back), 1) << utf8;
        EXPECT_EQ(back, byte[0]) << utf8;
        letters += utf8;
    }
    // What Spanish writes beyond ASCII.
    for (std::string_view letter : {"á", "é", "í", "ó", "ú", "Á", "É", "Í", "Ó", "Ú", "ñ", "Ñ", "ü", "Ü", "¿", "¡", "ª", "º", "«", "»", "±"})
        EXPECT_NE(letters.find(letter), std::string::npos) << letter;
    // The ± of an uncertainty, by its bytes: 0xF1 in code page 850, 0xB1 in Latin-1.
    EXPECT_EQ("(±0,3 s)"_cp850, "(\xF1" "0,3 s)");
    for (const auto& [e, bytes] : {std::pair{UTF8, "(\xC2\xB1" "0,3 s)"}, std::pair{LATIN1, "(\xB1" "0,3 s)"}}) {
        // The same code page 850 text goes through both other encodings: 0xF1 becomes the two
        // bytes C2 B1 in UTF-8 and the single byte B1 in Latin-1, while the ASCII around it stays
        // as it is.
        Report report(CATALOG_ES, -1, e);
        report.put("(±0,3 s)"_cp850);
        EXPECT_EQ(report.text(), bytes) << codeset(e);
    }
    // Anything else beyond ASCII, and bytes that are no UTF-8, have no byte.
    for (std::string_view other : {"€", "ç", "\xC3", "\xA1", "a\xE2\x82"}) EXPECT_EQ(utf8_to_cp850(other), -1) << other;
    // No split is needed here: neither the l after \xE9 nor the n after \xA2 is a hex digit, so
    // each escape ends by itself.
    EXPECT_EQ("Última Actualización"_cp850, "\xE9ltima Actualizaci\xA2n");
}

// A null pointer stands for a variable that is not set, and an empty string must count the same.
// The three names stand in their order of precedence: LC_ALL, then LC_CTYPE, then LANG.
struct EncodingCase {
    bool journal;
    const char* lc_all;
    const char* lc_ctype;
    const char* lang;
    Encoding encoding;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of its
// type. Without it a failing case would be shown as raw bytes. Null is spelled out, since
// streaming a null char pointer is undefined.
void PrintTo(const EncodingCase& k, std::ostream* os) {
    for (const char* locale : {k.lc_all, k.lc_ctype, k.lang}) *os << (locale ? locale : "(null)") << " ";
    *os << (k.journal ? "journal" : "");
}

class ChooseEncoding : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(ChooseEncoding, JournalThenTheFirstLocaleSetThenItsCodeset) {
    const EncodingCase& k = GetParam();
    // The variables come in as arguments rather than from the environment, so these cases need no
    // setenv and cannot disturb one another.
    EXPECT_EQ(choose_encoding(k.journal, k.lc_all, k.lc_ctype, k.lang), k.encoding);
}

// Traced for {"C", "es_ES.UTF-8", "es_ES.UTF-8"}: LC_ALL is set and not empty, so it alone
// decides, and having no codeset it gives code page 850 although both others say UTF-8. The
// codeset runs from the dot to the @ or the end, and must match as a whole: "ISO-8859-150" and the
// long repeated name begin like Latin-1 and are still refused.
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
    EncodingCase{false, nullptr, nullptr, "UTF-8", CP850},        // a codeset only after a dot
    EncodingCase{false, nullptr, nullptr, "es_ES.UTF-16", CP850},
    EncodingCase{false, nullptr, nullptr, "es_ES.utf", CP850},
    EncodingCase{false, nullptr, nullptr, "es_ES.UTF-8x", CP850},
    // Latin-1, in each spelling of its two codesets.
    EncodingCase{false, nullptr, nullptr, "es_ES.ISO-8859-1", LATIN1},
    EncodingCase{false, nullptr, nullptr, "es_ES.ISO8859-1", LATIN1},
    EncodingCase{false, nullptr, nullptr, "es_ES.iso88591", LATIN1},
    EncodingCase{false, nullptr, nullptr, "es_ES.ISO_8859-1", LATIN1},
    EncodingCase{false, nullptr, nullptr, "es_ES.ISO-8859-15", LATIN1},
    EncodingCase{false, nullptr, nullptr, "es_ES.iso885915@euro", LATIN1},
    EncodingCase{false, nullptr, "es_AR.ISO8859-15", "es_ES.UTF-8", LATIN1},
    EncodingCase{false, "es_ES@euro", nullptr, nullptr, LATIN1},     // no codeset: the euro's, ISO-8859-15
    EncodingCase{false, nullptr, nullptr, "es_ES.UTF-8@euro", UTF8},  // a codeset wins over the modifier
    EncodingCase{false, nullptr, nullptr, "es_ES.CP850@euro", CP850},
    EncodingCase{false, nullptr, nullptr, "es_ES@valencia", CP850},
    EncodingCase{false, nullptr, nullptr, "es_ES.ISO-8859-2", CP850},   // other ISO 8859 parts are not Latin-1
    EncodingCase{false, nullptr, nullptr, "es_ES.ISO-8859-150", CP850},
    EncodingCase{false, nullptr, nullptr, "es_ES.ISO-8859", CP850},
    EncodingCase{false, nullptr, nullptr, "es_ES.ISO-8859-1-ISO-8859-1-ISO-8859-1", CP850}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// The journal is standard output's own stream, by device and inode both:
// systemd sets JOURNAL_STREAM for the stream it connected, and a shell
// started from a unit passes it on to outputs that are not that stream.
TEST(JournalStream, IsTheDeviceAndInodeOfTheDescriptor) {
    // A real file gives a descriptor with a device and an inode to compare against, with no
    // journal needed. Those numbers differ from one machine to the next, so the cases are built
    // from fstat.
    tickwise::testing::Scratch dir;
    dir.write("out", "");
    const int fd = open((dir.path() / "out").c_str(), O_WRONLY);
    // An ASSERT, because without a descriptor there are no numbers to build the cases from.
    ASSERT_GE(fd, 0);
    struct stat st;
    ASSERT_EQ(fstat(fd, &st), 0);
    const std::string dev = std::to_string(st.st_dev), ino = std::to_string(st.st_ino);
    // Joins views into one string. Some of the views point into temporaries from std::to_string;
    // these live until the end of the full expression that makes the call, and the joined copy no
    // longer needs them.
    const auto cat = [](std::initializer_list<std::string_view> parts) {
        std::string joined;
        for (std::string_view part : parts) joined += part;
        return joined;
    };
    // Only two plain decimal numbers with one colon between them and nothing around them may
    // match. Signs, a 0x prefix and trailing characters are listed because the strtoul family can
    // accept them. The swapped case is expected to match just when device and inode happen to be
    // equal, as the text is then the same. In the case past 64 bits the number is at least 10^20,
    // above 2^64 (about 1.8 * 10^19), and must be refused rather than wrapped.
    const struct {
        const char* name;
        std::string value;
        bool journal;
    } cases[] = {
        {"its_own", cat({dev, ":", ino}), true},
        {"same_inode_on_another_device", cat({std::to_string(st.st_dev + 1), ":", ino}), false},
        {"same_inode_on_device_0", cat({"0:", ino}), false},
        {"another_inode_on_the_same_device", cat({dev, ":", std::to_string(st.st_ino + 1)}), false},
        {"both_other", "8:12345", false},
        {"swapped", cat({ino, ":", dev}), st.st_dev == st.st_ino},
        {"empty", "", false},
        {"no_inode", cat({dev, ":"}), false},
        {"no_device", cat({":", ino}), false},
        {"no_colon", cat({dev, ino}), false},
        {"trailing", cat({dev, ":", ino, "x"}), false},
        {"line_end", cat({dev, ":", ino, "\n"}), false},
        {"sign", cat({"+", dev, ":", ino}), false},
        {"hexadecimal", cat({"0x", dev, ":", ino}), false},
        {"device_past_64_bits", cat({"100000000000000000000", dev, ":", ino}), false},
    };
    for (const auto& k : cases) {
        // The last argument, 1, replaces the value the case before it left; with 0 the first value
        // would stay for the whole loop.
        setenv("JOURNAL_STREAM", k.value.c_str(), 1);
        EXPECT_EQ(is_journal_stream(fd), k.journal) << k.name << " " << k.value;
    }
    // With the variable gone the answer must be no, even though the descriptor is still good.
    unsetenv("JOURNAL_STREAM");
    EXPECT_FALSE(is_journal_stream(fd));
    // The matching value is set again so that the bad descriptor alone can make the answer false.
    setenv("JOURNAL_STREAM", cat({dev, ":", ino}).c_str(), 1);
    EXPECT_FALSE(is_journal_stream(-1));
    // The environment outlives the test, so a value left here would reach the tests that run after
    // it in this process.
    unsetenv("JOURNAL_STREAM");
    close(fd);
}

// find counts from 0 and the columns from 1, so "Now ------- %s" has its conversion at index 12,
// column 13. The texts are code page 850, one byte a letter, so a byte index is a screen column
// even after "Última Actualización". A text with no conversion gives npos, which wraps to 0 with
// the 1 added and fails.
TEST(Catalogue, HeadLineValuesStartInTheEditionsColumn) {
    for (const auto& [catalog, column] : {std::pair{&CATALOG_EN, 13}, std::pair{&CATALOG_ES, 22}})
        for (MessageKey key : {MSG_LAST_UPDATE, MSG_NOW_STAMP, MSG_DIFFERENCE, MSG_DELAY_LINE})
            EXPECT_EQ(catalog->texts[key].find('%') + 1, std::size_t(column))
                << catalog->program << " key " << key;
}

TEST(ReportLines, EachPointPrintsItsKeysWithTypedValues) {
    Report report(CATALOG_EN, -1);
    // The time -1 has no calendar text, so its line keeps only the catalogue's own line end. That
    // is why "Last Update" is followed by one line end here and the line after it by two. The
    // negative zero must keep its sign in the difference.
    report.measurement({-1, 0, -0.0f, -3.5f, 0.25f});
    report.total(-3.25f);
    report.line_break();
    // Clock fields are printed without zero padding: 5 minutes and 9 seconds show as 5:9. Neither
    // clock line brings a line end, so both land on the same line.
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

// The old console's bytes: code page 850, as they have always been.
TEST(ReportLines, SpanishAreTheCodePage850BytesOfOld) {
    // The head shows local time, so the zone has to be fixed before the report formats it.
    setenv("TZ", "UTC", 1);
    tzset();
    Report report(CATALOG_ES, -1);
    // The values hang together: 821822400 - 821692800 = 129600 seconds, 36 hours, from Monday
    // 08:00 to Tuesday 20:00. The delay of 15 and the carried 0.25 make the total of 15.25, and
    // the clock lines below step by 15 seconds.
    report.measurement({821692800, 821822400, 129600.0f, 15.0f, 0.25f});
    report.total(15.25f);
    report.line_break();
    report.clock_before({20, 0, 0, 12});
    report.clock_after({20, 0, 15, 12});
    EXPECT_EQ(report.text(),
              "    *--- Tickwise, corrector del reloj que atrasa ---* \n\n"
              " Adelanta el reloj los segundos que ha perdido\n\n"
              "\xE9ltima Actualizaci\xA2n Mon Jan 15 08:00:00 1996\n\n"
              "Ahora -------------- Tue Jan 16 20:00:00 1996\n\n"
              "Diferencia --------- 129600.000000\n"
              "Retraso ------------ 15.000000\n\n"
              "Retraso 15.000000 Retrasado 0.250000 Acumulado 15.250000 \n"
              "Antes 20:0:0:12 Ahora 20:0:15:12 ");
    unsetenv("TZ");
    tzset();
}

// Every text of the Spanish catalogue, in each encoding, is the C library's
// conversion of its code page 850 bytes.
TEST(ReportLines, InUtf8AndLatin1AreTheCodePageBytesConverted) {
    // Views are enough, as the catalogue they point into outlasts the test. The errno texts sit in
    // records with their number, so they are added one by one.
    std::vector<std::string_view> texts = {CATALOG_ES.program, CATALOG_ES.usage, CATALOG_ES.try_help};
    texts.insert(texts.end(), CATALOG_ES.texts.begin(), CATALOG_ES.texts.end());
    texts.insert(texts.end(), CATALOG_ES.diagnostics.begin(), CATALOG_ES.diagnostics.end());
    for (const ErrorText& t : CATALOG_ES.errors) texts.push_back(t.text);
    // Counts the texts that conversion changed. Without it the test would still pass if the
    // catalogue had nothing beyond ASCII, as each comparison would then match trivially.
    std::size_t converted = 0;
    for (Encoding e : {UTF8, LATIN1}) {
        for (std::string_view text : texts) {
            Report report(CATALOG_ES, -1, e);
            report.put(text);
            EXPECT_EQ(report.text(), iconv_text(text, "CP850", codeset(e))) << codeset(e);
            converted += report.text() != text;
        }
    }
    // Two encodings, so the bound asks for more than 40 changed texts on average in each.
    EXPECT_GT(converted, 2 * 40u);  // most hold a letter beyond ASCII
    // With no encoding given the report uses code page 850, the catalogue's own, and the bytes
    // must come out untouched.
    Report cp850(CATALOG_ES, -1);
    cp850.put(CATALOG_ES.try_help);
    EXPECT_EQ(cp850.text(), CATALOG_ES.try_help);
}

// A terminal's prompt starts on its own line; the bytes of a pipe stay as they were.
TEST(ReportLines, EndLineAddsALineEndOnlyAfterABareLastLine) {
    // Each case writes through a callable, and the loop then calls end_line once. The expected
    // text is what stands after that last call.
    struct Case {
        const char* name;
        std::function<void(Report&)> lines;
        std::string text;
    };
    // An empty report gets no line end, as there is no unfinished line. In the case named twice
    // the first end_line closes "x" and the loop's own call must add nothing. The total and the
    // clock line both end in a blank, so the added line end comes after it.
    const Case cases[] = {
        {"nothing", [](Report&) {}, ""},
        {"not_due", [](Report& r) { r.total(0.25f); }, "Accumulated 0.250000 \n"},
        {"due", [](Report& r) { r.total(15.25f); r.line_break(); r.clock_after({20, 0, 15, 12}); },
         "Accumulated 15.250000 \nNow 20:0:15:12 \n"},
        {"already_ended", [](Report& r) { r.line_break(); }, "\n"},
        {"twice", [](Report& r) { r.put("x"); r.end_line(); }, "x\n"},
    };
    for (const Case& k : cases) {
        Report report(CATALOG_EN, -1);
        k.lines(report);
        report.end_line();
        EXPECT_EQ(report.text(), k.text) << k.name;
    }
    // By what was written, not what is held: the bytes already out count.
    int ends[2];
    // A pipe lets the test read back what has really left the report, which text() could not show.
    ASSERT_EQ(pipe(ends), 0);
    Report report(CATALOG_EN, ends[1]);
    // 5000 bytes fit in a Linux pipe's default 64 KiB, so the flush does not block although nobody
    // reads until later.
    report.put(std::string(5000, 'x'));
    ASSERT_EQ(report.flush(), 0);
    // After the flush the report may hold nothing, yet the last byte written was an x. It has to
    // remember that, or it would take the empty buffer for a fresh line and leave out the line
    // end.
    report.end_line();
    ASSERT_EQ(report.flush(), 0);
    // The write end is closed before reading, so a pipe left empty by mistake would give end of
    // file instead of blocking the test.
    close(ends[1]);
    // Room for more than the 5001 bytes expected, so that a second line end would be seen in the
    // size and not cut off by the buffer.
    std::string written(6000, '\0');
    written.resize(static_cast<std::size_t>(read(ends[0], written.data(), written.size())));
    close(ends[0]);
    EXPECT_EQ(written.size(), 5001u);
    // From index 4990 there are ten x's and the line end, which puts the line end at index 5000,
    // after the last x.
    EXPECT_EQ(written.substr(4990), "xxxxxxxxxx\n");
}

using Value = Diagnostics::Value;

// A diagnostic as the user reads it, written out here in UTF-8: the lines one
// call gives in each edition.
struct LineCase {
    // The callable runs once for English and once for each of the three Spanish encodings, so it
    // must not keep state between calls. The name becomes part of the test's name and may hold
    // only letters, digits and underscores.
    const char* name;
    std::function<void(Diagnostics&)> say;
    std::string en;
    std::string es;
};

// A global, so pointers into it stay good for as long as the cases exist. An offset from its end
// gives a C string of an exact length: c_str() + 10000 - 64 has 64 characters before the
// terminator.
const std::string LONG(10000, 'x');
// What an echo of more than 64 bytes must look like: the first 64 and three dots, 67 bytes in all.
// It is defined ahead of line_cases, which copies it into the expected texts.
const std::string CUT = std::string(64, 'x') + "...";

std::vector<LineCase> line_cases() {
    // The template argument picks the text and the call's arguments fill its conversions in order.
    // A key may itself be a value: the first case puts the text for a clock that cannot be set
    // inside a longer one, each in the edition's own language. The text written for each call
    // brings its own line end.
    return {
        {"values_keys_and_errno_texts",
         [](Diagnostics& d) { d.line<DIAG_CANNOT_RESTORE>(DIAG_CANNOT_SET_CLOCK, Value::error(EPERM), Value::error(EIO)); },
         "tickwise_en: cannot set the clock: Operation not permitted (and cannot put the old record back: "
         "Input/output error; duvavud.dat holds the new one, so this correction is lost)\n",
         "tickwise_es: no se puede poner en hora el reloj: Operación no permitida (y tampoco se puede restaurar el "
         "registro anterior: Error de entrada/salida; duvavud.dat conserva el nuevo, así que esta corrección se pierde)\n"},
        {"restored_but_not_flushed",
         [](Diagnostics& d) { d.line<DIAG_RESTORED_NOT_FLUSHED>(DIAG_CANNOT_SET_CLOCK, Value::error(EPERM), Value::error(EIO)); },
         "tickwise_en: cannot set the clock: Operation not permitted (the old record is back in duvavud.dat, "
         "but may not be on disk yet: Input/output error)\n",
         "tickwise_es: no se puede poner en hora el reloj: Operación no permitida (el registro anterior vuelve a estar "
         "en duvavud.dat, pero puede que aún no esté en el disco: Error de entrada/salida)\n"},
        {"rtc_in_local_time", [](Diagnostics& d) { d.line<DIAG_DRY_RUN_RTC_LOCAL>("/dev/rtc0", "2026-03-29 03:00:00"); },
         "tickwise_en: dry run: would set the hardware clock /dev/rtc0 to 2026-03-29 03:00:00 local time\n",
         "tickwise_es: simulación: se pondría el reloj de tiempo real (RTC) /dev/rtc0 a 2026-03-29 03:00:00, hora local\n"},
        {"rtc_in_utc", [](Diagnostics& d) { d.line<DIAG_DRY_RUN_RTC_UTC>(std::string_view("/dev/rtc1"), "2026-03-29 01:00:00"); },
         "tickwise_en: dry run: would set the hardware clock /dev/rtc1 to 2026-03-29 01:00:00 UTC\n",
         "tickwise_es: simulación: se pondría el reloj de tiempo real (RTC) /dev/rtc1 a 2026-03-29 01:00:00 UTC\n"},
        {"numbers", [](Diagnostics& d) {
             // INT64_MIN is the hard one: its magnitude, 9223372036854775808, does not fit in a
             // signed 64-bit integer, so printing it by negating first would overflow.
             d.line<DIAG_STEP_OVER_A_DAY>(Value::number(100050), Value::number(-8640000), Value::number(INT64_MIN));
         },
         "tickwise_en: will not step the clock by 100050 s, more than a day, owed over -8640000 s at "
         "-9223372036854775808 s a day: check the clock; a run without a rate records a new baseline\n",
         "tickwise_es: no se adelanta el reloj 100050 s (más de un día): es el retraso acumulado en -8640000 s a "
         "-9223372036854775808 s al día. Compruebe el reloj y el ritmo; una ejecución sin ritmo registrará una "
         "nueva referencia\n"},
        {"error_the_catalogue_has_no_text_for", [](Diagnostics& d) { d.error<DIAG_CANNOT_READ_STATE>(4095); },
         "tickwise_en: cannot read duvavud.dat: Unknown error 4095\n",
         "tickwise_es: no se puede leer duvavud.dat: Error desconocido 4095\n"},
        // A save names the file by its full path; a refused permission says how to have it.
        {"save_refused", [](Diagnostics& d) {
             // Given without a slash at its end, the directory must be joined to the file name
             // with one. The advice to run as root follows EACCES and EPERM, where it can help;
             // the full disk of the third line gets none. The three calls add up in one buffer, in
             // order.
             d.set_directory("/var/lib/tickwise");
             d.file_error(DIAG_CANNOT_SAVE_STATE, "duvavud.dat", EACCES);
             d.file_error(DIAG_CANNOT_SAVE_READINGS, "duvavud.readings", EPERM);
             d.file_error(DIAG_CANNOT_SAVE_CLOCKS, "duvavud.clocks", ENOSPC);
         },
         "tickwise_en: cannot save /var/lib/tickwise/duvavud.dat: Permission denied (run it as root, or through the timer)\n"
         "tickwise_en: cannot save /var/lib/tickwise/duvavud.readings: Operation not permitted (run it as root, or "
         "through the timer)\n"
         "tickwise_en: cannot save /var/lib/tickwise/duvavud.clocks: No space left on device\n",
         "tickwise_es: no se puede guardar /var/lib/tickwise/duvavud.dat: Permiso denegado (ejecútelo como root o "
         "mediante el temporizador)\n"
         "tickwise_es: no se puede guardar /var/lib/tickwise/duvavud.readings: Operación no permitida (ejecútelo "
         "como root o mediante el temporizador)\n"
         "tickwise_es: no se puede guardar /var/lib/tickwise/duvavud.clocks: No queda espacio en el dispositivo\n"},
        {"lock_refused", [](Diagnostics& d) {
             // Here the path ends in a slash and is printed as given. The error is EACCES both
             // times, so it is the bool that decides whether the advice to run as root is added.
             d.set_directory("/srv/t/");
             d.directory_error<DIAG_CANNOT_LOCK>(EACCES, true);
             d.directory_error<DIAG_CANNOT_OPEN_DIRECTORY>(EACCES, false);
             d.line<DIAG_WAITING_FOR_LOCK>(d.directory());
         },
         "tickwise_en: cannot lock /srv/t/: Permission denied (run it as root, or through the timer)\n"
         "tickwise_en: cannot open the directory /srv/t/: Permission denied\n"
         "tickwise_en: waiting for another tickwise run to finish in /srv/t/\n",
         "tickwise_es: no se puede bloquear /srv/t/: Permiso denegado (ejecútelo como root o mediante el "
         "temporizador)\n"
         "tickwise_es: no se puede abrir el directorio /srv/t/: Permiso denegado\n"
         "tickwise_es: esperando a que termine otra ejecución de tickwise en /srv/t/\n"},
        {"baseline_recorded", [](Diagnostics& d) { d.line<DIAG_BASELINE_RECORDED>("/var/lib/tickwise/duvavud.dat"); },
         "tickwise_en: recorded a new baseline in /var/lib/tickwise/duvavud.dat\n",
         "tickwise_es: se ha registrado una nueva referencia en /var/lib/tickwise/duvavud.dat\n"},
        {"carry_of_a_second", [](Diagnostics& d) { d.line<DIAG_DAMAGED_CARRY_OVER_A_SECOND>(); },
         "tickwise_en: recording a new baseline over a damaged duvavud.dat: the carried delay is a second or more\n",
         "tickwise_es: duvavud.dat está dañado y se sustituye por una nueva referencia: la fracción pendiente es de "
         "un segundo o más\n"},
        // An argument is echoed as given, up to 64 bytes, then marked as cut.
        {"rate_without_digits", [](Diagnostics& d) { d.line<DIAG_RATE_NO_DIGITS>(Value::echo("diez")); },
         "tickwise_en: warning: the rate 'diez' has no digits and counts as 0: nothing will be corrected\n",
         "tickwise_es: aviso: el ritmo 'diez' no tiene ninguna cifra y se toma como 0: no se corregirá nada\n"},
        {"echo_of_64_bytes", [](Diagnostics& d) { d.line<DIAG_UNKNOWN_OPTION>(Value::echo(LONG.c_str() + 10000 - 64)); },
         "tickwise_en: unrecognised option '" + std::string(64, 'x') + "'\n",
         "tickwise_es: opción no reconocida '" + std::string(64, 'x') + "'\n"},
        {"echo_of_65_bytes", [](Diagnostics& d) { d.line<DIAG_UNKNOWN_OPTION>(Value::echo(LONG.c_str() + 10000 - 65)); },
         "tickwise_en: unrecognised option '" + CUT + "'\n", "tickwise_es: opción no reconocida '" + CUT + "'\n"},
        {"echo_of_10000_bytes_then_help",
         [](Diagnostics& d) {
             // The value is cut at 64 bytes, so the rest of the sentence still follows it.
             // try_help then adds its line without the program's name in front.
             d.line<DIAG_RATE_OUT_OF_RANGE>(Value::echo(LONG.c_str()));
             d.try_help();
         },
         "tickwise_en: rate out of range: " + CUT + " (a clock cannot lose or gain a day a day or more)\n"
         "Try 'tickwise_en --help' for more information.\n",
         "tickwise_es: ritmo fuera de rango: " + CUT + " (un reloj no puede atrasar ni adelantar un día o más al día)\n"
         "Pruebe 'tickwise_es --help' para más información.\n"},
        {"echo_of_nothing", [](Diagnostics& d) { d.line<DIAG_RATE_NO_DIGITS>(Value::echo("")); },
         "tickwise_en: warning: the rate '' has no digits and counts as 0: nothing will be corrected\n",
         "tickwise_es: aviso: el ritmo '' no tiene ninguna cifra y se toma como 0: no se corregirá nada\n"},
    };
}

void PrintTo(const LineCase& k, std::ostream* os) { *os << k.name; }

class DiagnosticsLines : public ::testing::TestWithParam<LineCase> {};

// Values as given (here ASCII); the catalogue's texts in the encoding.
TEST_P(DiagnosticsLines, AreTheEditionsTextsWithTheirValues) {
    const LineCase& k = GetParam();
    // English is plain ASCII, the same bytes in all three encodings, so one run with the default
    // encoding is enough.
    Diagnostics en(CATALOG_EN);
    k.say(en);
    EXPECT_EQ(en.text(), k.en);
    for (Encoding e : {CP850, UTF8, LATIN1}) {
        // A fresh object for each encoding, since lines add up in the buffer. The expected text
        // can be converted as a whole only because the values in these cases are ASCII; other
        // values are passed through as bytes, which has its own test.
        Diagnostics es(CATALOG_ES, e);
        k.say(es);
        EXPECT_EQ(es.text(), in(e, k.es)) << codeset(e);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, DiagnosticsLines, ::testing::ValuesIn(line_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The readings' lines no end-to-end row reaches (two rates need readings
// around power-offs), without the program's name, in each encoding.
TEST(ReadingLines, TwoRatesAndWhyOneAreTheEditionsTexts) {
    // One callable serves both editions, so it must itself cope with what differs between them.
    struct Case {
        std::function<void(Report&)> say;
        std::string en, es;
    };
    const Case cases[] = {
        {[](Report& r) {
             // The numbers reach the text already formatted, so the decimal mark is the caller's
             // to choose. The catalogue says which one: a comma in Spanish and a point in English.
             if (r.catalog().decimal_point == ',') return r.say<READING_RATES>("10,40", "0,92", "2,10", "0,70");
             r.say<READING_RATES>("10.40", "0.92", "2.10", "0.70");
         },
         "rates: 10.40 s a day running (+-0.92), 2.10 s a day off or suspended (+-0.70)\n",
         "ritmos: 10,40 s al día con el equipo en marcha (±0,92), 2,10 s al día con el equipo apagado o suspendido "
         "(±0,70)\n"},
        {[](Report& r) { r.say<READING_ONE_RATE_WHY>(); },
         "one rate: the readings hold running and off time in shares too alike to tell the hardware clock's rate\n",
         "un solo ritmo: en los intervalos entre lecturas, la proporción de tiempo en marcha y apagado es demasiado "
         "parecida para calcular el ritmo del RTC\n"},
    };
    for (const Case& k : cases) {
        Report en(CATALOG_EN, -1);
        k.say(en);
        EXPECT_EQ(en.text(), k.en);
        for (Encoding e : {CP850, UTF8, LATIN1}) {
            // English writes the uncertainty as "+-" and Spanish as "±", so this line also tests
            // that letter in all three encodings.
            Report es(CATALOG_ES, -1, e);
            k.say(es);
            EXPECT_EQ(es.text(), in(e, k.es)) << codeset(e);
        }
    }
}

TEST(DiagnosticsLines, ValuesAreBytesAsGivenInAnyEncoding) {
    Diagnostics utf8(CATALOG_ES, UTF8);
    // 0xA2 is "ó" in code page 850. Had the value been converted like the catalogue's text it
    // would come out as the two bytes C3 B3; it must stay the one byte given, and so must 0xFF,
    // which cannot occur in UTF-8 at all.
    utf8.line<DIAG_DRY_RUN_STEP>("\xA2");
    utf8.line<DIAG_UNKNOWN_OPTION>(Value::echo("\xA2\xFF"));
    EXPECT_EQ(utf8.text(), "tickwise_es: simulación: se guardaría duvavud.dat y se adelantaría el reloj \xA2 s\n"
                           "tickwise_es: opción no reconocida '\xA2\xFF'\n");
}

// The Spanish errno texts, as written; English ones are the C library's.
TEST(DiagnosticsLines, ErrorTextsAreTheCLibrarysInEnglishAndTheirOwnInSpanish) {
    // Runs past the highest errno Linux defines, so the gaps and the numbers with no name are
    // compared too, zero included. The text of strerror is copied into a string at once, as a
    // later call may overwrite it.
    for (int error = 0; error < 140; ++error) {
        Diagnostics d(CATALOG_EN);
        d.error<DIAG_CANNOT_READ_STATE>(error);
        EXPECT_EQ(d.text(), "tickwise_en: cannot read duvavud.dat: " + std::string(std::strerror(error)) + "\n");
    }
    // The last two rows show the fallback: EREMOTEIO, 121 on Linux, and 0 have no Spanish text, so
    // the number itself is printed. EWOULDBLOCK has the same value as EAGAIN on Linux, so one row
    // serves both.
    const std::pair<int, const char*> spanish[] = {
        {EPERM, "Operación no permitida"},
        {ENOENT, "No existe el archivo o el directorio"},
        {EINTR, "Llamada al sistema interrumpida"},
        {EIO, "Error de entrada/salida"},
        {ENXIO, "No existe el dispositivo o la dirección"},
        {EBADF, "Descriptor de archivo no válido"},
        {EWOULDBLOCK, "Recurso no disponible temporalmente"},
        {ENOMEM, "No hay memoria suficiente"},
        {EACCES, "Permiso denegado"},
        {EBUSY, "Dispositivo o recurso ocupado"},
        {EEXIST, "El archivo ya existe"},
        {EXDEV, "Enlace entre dispositivos no válido"},
        {ENODEV, "No existe el dispositivo"},
        {ENOTDIR, "No es un directorio"},
        {EISDIR, "Es un directorio"},
        {EINVAL, "Argumento no válido"},
        {ENFILE, "Demasiados archivos abiertos en el sistema"},
        {EMFILE, "Demasiados archivos abiertos"},
        {ENOTTY, "Operación no apropiada para el dispositivo"},
        {ETXTBSY, "Archivo ejecutable en uso"},
        {EFBIG, "Archivo demasiado grande"},
        {ENOSPC, "No queda espacio en el dispositivo"},
        {EROFS, "Sistema de archivos de solo lectura"},
        {EMLINK, "Demasiados enlaces"},
        {EPIPE, "Tubería rota"},
        {ERANGE, "Resultado numérico fuera de rango"},
        {ENAMETOOLONG, "Nombre de archivo demasiado largo"},
        {ENOLCK, "No quedan bloqueos disponibles"},
        {ENOSYS, "Función no implementada"},
        {ENOTEMPTY, "El directorio no está vacío"},
        {ELOOP, "Demasiados niveles de enlaces simbólicos"},
        {EOVERFLOW, "Valor demasiado grande para el tipo de datos"},
        {EOPNOTSUPP, "Operación no admitida"},
        {ETIMEDOUT, "Se agotó el tiempo de espera"},
        {EDQUOT, "Cuota de disco superada"},
        {EREMOTEIO, "Error desconocido 121"},
        {0, "Error desconocido 0"},
    };
    // The English text is printed on failure, to tell which errno a wrong Spanish line belongs to.
    for (const auto& [error, text] : spanish) {
        Diagnostics d(CATALOG_ES, UTF8);
        d.error<DIAG_CANNOT_READ_STATE>(error);
        EXPECT_EQ(d.text(), "tickwise_es: no se puede leer duvavud.dat: " + std::string(text) + "\n")
            << std::strerror(error);
    }
}

// Whatever is given, a line never overruns: it is cut, still ends, and
// in UTF-8 never ends in half a letter; what follows a full buffer is dropped.
TEST(DiagnosticsLines, AreWholeLinesEvenWhenTooLongAndNeverCutALetter) {
    constexpr std::size_t CAPACITY = Diagnostics::CAPACITY;
    for (Encoding encoding : {CP850, UTF8, LATIN1}) {
        // Two hundred lengths in steps of one, from well inside the capacity to past it. The cut
        // so moves through the text after the device name byte by byte, and meets both the start
        // and the middle of the two-byte letters there.
        for (std::size_t size = CAPACITY - 150; size < CAPACITY + 50; ++size) {
            Diagnostics d(CATALOG_ES, encoding);
            const std::string device(size, 'x');
            d.line<DIAG_CANNOT_SET_RTC>(std::string_view(device), Value::error(EIO));
            // A second line after the first: depending on the length it fits, is cut in its turn
            // or finds no room. The checks below must hold in each of these cases.
            d.line<DIAG_NTP_WARNING>();
            const std::string text(d.text());
            ASSERT_LE(text.size(), CAPACITY);
            // Even a cut line must end in a line end, so the buffer has to keep a byte free for it
            // while the text is being copied.
            ASSERT_EQ(text.back(), '\n');
            if (encoding == UTF8) {
                // Half a letter would leave a lead byte without its follower.
                for (std::size_t i = 0; i < text.size(); ++i) {
                    // Bytes below 0xC0 are ASCII or followers and are passed over. From 0xC0 up a
                    // byte leads a letter, and the next must have the form 10xxxxxx, hence the
                    // mask. Checking one follower is enough, as every letter in the table is also
                    // in ISO-8859-1 and so takes two bytes in UTF-8.
                    if (static_cast<unsigned char>(text[i]) < 0xC0) continue;
                    ASSERT_TRUE(i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80)
                        << "cut at " << size;
                }
            }
        }
    }
    // A value of 10,000 bytes fills the buffer; nothing after it writes past it.
    for (const MessageCatalog* catalog : {&CATALOG_EN, &CATALOG_ES}) {
        Diagnostics d(*catalog, UTF8);
        // Passed as a plain view, the value is not shortened to 64 bytes as an echo would be, so
        // it runs up to the end of the buffer.
        d.line<DIAG_BASELINE_RECORDED>(std::string_view(LONG));
        d.line<DIAG_NTP_WARNING>();
        d.try_help();
        d.directory_error<DIAG_CANNOT_LOCK>(EIO, true);
        d.line<DIAG_RATE_OUT_OF_RANGE>(std::string_view(LONG));
        // The first line alone fills the capacity, and the four calls after it must change
        // nothing: the size is exact, and the last ten bytes are still nine x's of the long value
        // and its line end.
        EXPECT_EQ(d.text().size(), CAPACITY);
        EXPECT_EQ(d.text().substr(d.text().size() - 10), "xxxxxxxxx\n");
    }
}

// The timer a fit suggests: a gaining hardware clock's minus escaped, as
// systemd would read '-' in an instance as '/', and the name then quoted for
// the shell; the edition's own prefix as it is.
TEST(ReadingLines, NameTheTimerAsSystemdReadsIt) {
    // Both rates go into the timer's name. The sigmas do not, but the report below prints them
    // doubled: 0.1 as +-0.20 and 0.2 as +-0.40.
    RateFit two;
    two.kind = FitKind::Two;
    two.rate = 10.41;
    two.rate_sigma = 0.1;
    two.off_rate = -3.83;
    two.off_rate_sigma = 0.2;
    // With a single rate there is no off rate to add, so the name has no colon. 7.3 must come out
    // as 7.30, since rates are written with two decimals.
    RateFit one;
    one.kind = FitKind::One;
    one.rate = 7.3;
    for (const auto& [prefix, fit, name] : {std::tuple{"tickwise@", two, "tickwise@10.41:\\x2d3.83.timer"},
                                            std::tuple{"tickwise-es@", one, "tickwise-es@7.30.timer"}}) {
        // The name is read by the returned length, as in the other formatters. For the first row
        // 10.41 is followed by a colon and -3.83, whose minus becomes the four characters \x2d;
        // the C++ literal doubles the backslash to say so.
        char unit[UNIT_MAX];
        EXPECT_EQ(std::string_view(unit, timer_unit(prefix, fit, unit)), name);
    }
    Plan plan;
    plan.kind = Plan::Reading;
    // The record has to be set before it is dereferenced to add a reading to it.
    plan.readings = ReadingsRecord{};
    KeptReading k;
    // A positive offset is a clock that is behind, so this prints as 12.0 s behind. Unlike the
    // rates, a reading's sigma is printed as it is, not doubled.
    k.offset = 12.0;
    k.sigma = 0.3;
    add_reading(*plan.readings, k);
    plan.view.fit = two;
    for (const auto& [advice, timer, line] :
         {std::tuple{Advice::EnableTimer, "", "to use it: systemctl enable --now 'tickwise@10.41:\\x2d3.83.timer'\n"},
          std::tuple{Advice::SwitchTimer, "tickwise@5.timer", "to use it: systemctl disable --now tickwise@5.timer; "
                                                              "systemctl enable --now 'tickwise@10.41:\\x2d3.83.timer'\n"}}) {
        plan.view.advice = advice;
        // The same plan serves both rows, so the list of timers is emptied each time; otherwise a
        // name from one row could show up in the next.
        plan.timers = {};
        // An empty name stands for no timer in use, and the count then stays 0. With a name the
        // advice first disables that timer and then enables the new one. Only the new name needs
        // quotes, as a shell would otherwise take its backslash away.
        if (*timer != '\0') {
            std::snprintf(plan.timers.name[0].data(), plan.timers.name[0].size(), "%s", timer);
            plan.timers.count = 1;
        }
        Report report(CATALOG_EN, -1);
        say_readings(plan, report);
        EXPECT_EQ(report.text(), "reading 1: the clock is 12.0 s behind (+-0.3 s)\n"
                                 "rates: 10.41 s a day running (+-0.20), -3.83 s a day off or suspended (+-0.40)\n" +
                                     std::string(line));
    }
}

// A number the readings' lines cannot hold (NaN, 2^64 or more) is written
// "?", never left blank; a reading ahead is listed as ahead.
TEST(ReadingsLines, NeverLeaveANumberBlank) {
    Plan plan;
    plan.kind = Plan::ListReadings;
    plan.readings = ReadingsRecord{};
    plan.directory = "/var/lib/tickwise";
    KeptReading k;
    // 10^30 is far above 2^64, about 1.8 * 10^19, so it cannot pass through a 64-bit integer on
    // its way to digits. Its sign is still known, so the line can say behind.
    k.offset = 1e30;
    k.sigma = std::numeric_limits<double>::quiet_NaN();
    add_reading(*plan.readings, k);
    // The same object is changed and added again, and the first reading must keep its own values
    // in the list. The minus goes into the word: -4.0 prints as 4.0 s ahead, with no sign.
    k.offset = -4.0;
    k.sigma = 1.0;
    // The clock is kept in nanoseconds: 86400 seconds is one day, which gives the second reading
    // the date 1970-01-02.
    k.clock = 86400 * NANOS_PER_SECOND;
    add_reading(*plan.readings, k);
    // Residuals that are not numbers must leave no trace: the expected lines have neither a
    // residual nor a further "?" for one.
    plan.view.fit.residual.fill(std::numeric_limits<double>::quiet_NaN());
    plan.view.advice = Advice::ReadAgain;
    Report report(CATALOG_EN, -1);
    say_readings(plan, report);
    EXPECT_EQ(report.text(), "readings in /var/lib/tickwise/duvavud.readings:\n"
                             "reading 1: 1970-01-01 00:00:00, ? s behind (+-? s)\n"
                             "reading 2: 1970-01-02 00:00:00, 4.0 s ahead (+-1.0 s)\n"
                             "no rate yet: the readings span less than a day; read again after 1970-01-01 00:00:00\n");
}

}  // namespace
}  // namespace tickwise
