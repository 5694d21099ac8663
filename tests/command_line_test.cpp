// The rate argument as the command line reads it, and the options around it.

#include <gtest/gtest.h>

#include <bit>
#include <optional>
#include <string>

#include "core/command_line.h"

namespace tickwise {
namespace {

// Runs tables of command lines through the two parsers and compares what they return. parse_rate
// turns one word into a rate, or a pair around a colon, with flags for range, digits and form;
// parse_arguments sorts the words into an action, options and the rate's text, which it hands on
// unread. So a word such as "--help" after "--" can stand as the rate in one table without being a
// number in the other. In the rate tables the flags decide which values are compared, while every
// field of an arguments row is checked.
struct RateCase {
    const char* text;
    float rate;
    bool in_range = true;
    bool has_digits = true;
};

// Serves the TEST_P below alone. The plain TEST of the same name does not use it, and the table's
// cases register under Table/ParseRate, so the two suites do not clash.
class ParseRate : public testing::TestWithParam<RateCase> {};

// RATE:OFFRATE, each read as a rate; without a colon there is no second rate.
// A colon anywhere else is a slip that would run at another rate than typed.
TEST(ParseRate, ASecondRateFollowsAColon) {
    // The one in_range covers both rates: "10:86400" and "86400:1" each clear it. When it is
    // false, the rate and off written in the row are fillers that nothing compares.
    struct Row {
        const char* text;
        float rate;
        std::optional<float> off;
        bool in_range = true;
        bool has_digits = true;
        bool off_has_digits = true;  // with a colon
        bool well_formed = true;
    };
    // Spells out all seven fields because well_formed is the last; the values before it are not
    // looked at for a slip.
    const auto slip = [](const char* text) { return Row{text, 0.0f, std::nullopt, true, true, true, false}; };
    // Text after the second rate is dropped, as in "10:+0.5s", but before the colon it is a slip,
    // as in "12s:3". Likewise "10." alone reads as 10 while "10.:5" is refused. A colon with no
    // digits after it still yields a second rate, 0 with off_has_digits false, so that a caller
    // can tell "10:" from "10".
    for (const Row& k : {Row{"10.4:2.1", 10.4f, 2.1f}, Row{"10,4:2,1", 10.4f, 2.1f}, Row{"10:-3", 10.0f, -3.0f},
                         Row{"10:+0.5s", 10.0f, 0.5f}, Row{"10", 10.0f, std::nullopt}, Row{" 10: 2", 10.0f, 2.0f},
                         Row{".5:-.5", 0.5f, -0.5f}, Row{"10:", 10.0f, 0.0f, true, true, false},
                         Row{"10:x", 10.0f, 0.0f, true, true, false},
                         Row{"10:86400", 10.0f, 0.0f, false}, Row{"86400:1", 0.0f, 1.0f, false},
                         slip("10 :2"), slip("10.4.5:2"), slip(":5"), slip("10.:5"), slip("1e3:2"), slip("10:5:3"),
                         slip(":"), slip("10::5"), slip("x:5"), slip("12s:3")}) {
        const Rate r = parse_rate(k.text);
        EXPECT_EQ(r.well_formed, k.well_formed) << k.text;
        if (!k.well_formed) continue;
        EXPECT_EQ(r.in_range, k.in_range) << k.text;
        EXPECT_EQ(r.has_digits, k.has_digits) << k.text;
        // Without a colon there is no second rate for off_has_digits to speak of, so it is left
        // unchecked.
        if (r.off_per_day) {
            EXPECT_EQ(r.off_has_digits, k.off_has_digits) << k.text;
        }
        if (!k.in_range) continue;
        EXPECT_EQ(r.per_day, k.rate) << k.text;
        // Compares optionals: a row without a colon demands that no second rate is there, and a
        // second rate of 0 would fail it.
        EXPECT_EQ(r.off_per_day, k.off) << k.text;
    }
}

TEST_P(ParseRate, ReadsLikeTheCommandLineDefines) {
    const Rate r = parse_rate(GetParam().text);
    EXPECT_EQ(r.in_range, GetParam().in_range) << '"' << GetParam().text << '"';
    // No text in this table has a colon, so even "fast" and the empty string count as well formed;
    // has_digits is what tells them apart from a rate.
    EXPECT_TRUE(r.well_formed) << '"' << GetParam().text << '"';
    EXPECT_EQ(r.has_digits, GetParam().has_digits) << '"' << GetParam().text << '"';
    if (GetParam().in_range) {  // bit for bit: -0 is not 0
        // "-0" must give the bits 00000000. A plain == would also accept 80000000, the negative
        // zero, since the two compare equal.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(r.per_day), std::bit_cast<std::uint32_t>(GetParam().rate))
            << '"' << GetParam().text << "\" gave " << r.per_day;
    }
}

// RateCase keeps just a pointer, so both long strings live at namespace scope, where their c_str()
// stays valid until the cases have run.
const std::string MANY_DIGITS = "10." + std::string(400, '3');
// Exactly halfway between the floats 1 and 1 + 2^-23: a 1 far out rounds it up.
const std::string PAST_HALFWAY = "1.00000005960464477539062500" + std::string(300, '0') + "1";

// Near 86400 floats lie 1/128 apart, so the largest below it is 86399.9921875 and the halfway
// point is 86399.99609375. 86399.99 falls under that and is kept; 86399.9961 falls over it,
// becomes 86400 and is refused. 4294967306 is 2^32 + 10, which would pass as a rate of 10 if the
// digits wrapped at 32 bits. Cases are named by index because the texts hold characters a test
// name cannot, so a row put in the middle renames those after it.
INSTANTIATE_TEST_SUITE_P(Table, ParseRate, testing::Values(
    RateCase{"12", 12.0f},
    RateCase{"12s", 12.0f},
    RateCase{"fast", 0.0f, true, false},
    RateCase{"", 0.0f, true, false},
    RateCase{"+7", 7.0f},
    RateCase{"-3", -3.0f},
    RateCase{"-0", 0.0f},
    RateCase{"+-3", 0.0f, true, false},
    RateCase{"- 3", 0.0f, true, false},
    RateCase{"-", 0.0f, true, false},
    RateCase{" \t\n\v\f\r42", 42.0f},
    RateCase{"\xC2\xA0" "5", 0.0f, true, false},          // a no-break space is not a blank
    RateCase{"\xD9\xA3", 0.0f, true, false},              // ARABIC-INDIC DIGIT THREE is not a digit
    RateCase{"4\xD9\xA3", 4.0f},
    RateCase{"007", 7.0f},
    // Decimals, with a point or a comma; the nearest float.
    RateCase{"10.4", 10.4f},
    RateCase{"10,4", 10.4f},
    RateCase{"12,5", 12.5f},
    RateCase{"0.5", 0.5f},
    RateCase{"-3.25", -3.25f},
    RateCase{"+7.0625", 7.0625f},
    RateCase{"-0.0", 0.0f},
    RateCase{"10.4s", 10.4f},
    RateCase{"10.4.5", 10.4f},
    RateCase{"10.", 10.0f},                  // a separator without digits is trailing text
    // No digits before the separator: the whole is 0.
    RateCase{".5", 0.5f},
    RateCase{"-.5", -0.5f},
    RateCase{"+,25", 0.25f},
    RateCase{" -.5s", -0.5f},
    RateCase{".", 0.0f, true, false},
    RateCase{"-.", 0.0f, true, false},
    RateCase{"-.x", 0.0f, true, false},
    RateCase{"..5", 0.0f, true, false},
    RateCase{"1e3", 1.0f},
    RateCase{"0.0000000000000000000000000000000000000000000000000000001", 0.0f},
    RateCase{MANY_DIGITS.c_str(), 10.333333f},
    RateCase{PAST_HALFWAY.c_str(), 1.00000012f},
    // A clock cannot lose a day a day: refused, as are digits past 32 bits.
    RateCase{"86399.99", 86399.9921875f},
    RateCase{"-86399,5", -86399.5f},
    RateCase{"0000000000086399", 86399.0f},
    RateCase{"86400", 0.0f, false},
    // Single precision reads these as 86400: a day a day, as the arithmetic takes them.
    RateCase{"86399.999", 0.0f, false},
    RateCase{"-86399,9961", 0.0f, false},
    RateCase{"86400.0", 0.0f, false},
    RateCase{"-86400", 0.0f, false},
    RateCase{"1000000", 0.0f, false},
    RateCase{"2147483648", 0.0f, false},
    RateCase{"4294967306", 0.0f, false},
    RateCase{"99999999999999999999", 0.0f, false}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// A field a row leaves out is still checked, against the default here. The rows use designated
// initializers, which must follow the order of declaration, so moving a field means reordering the
// rows that name it.
struct ArgumentsCase {
    const char* name;
    std::vector<const char*> argv;  // after the program's name
    Arguments::Action action = Arguments::Run;
    bool dry_run = false;
    const char* rate = nullptr;  // nullptr: none
    bool quiet = false;
    // The word the refusal is about, not just an unknown option: also the extra word, the repeated
    // option, the option lacking its value, or a lone --set. Unknown keeps the word whole,
    // "--dry-run=yes", while Twice cuts it at the equals sign, "--reading".
    const char* unknown = nullptr;
    // The value of whichever option took one: --reading, --behind or --forget-reading.
    const char* reading = nullptr;
    bool behind = false;
    // The first reading option met, without its "=value", set even if the value is missing. --set
    // does not count as one.
    const char* first = nullptr;
    bool set = false;
    // Stays 0 when the value is not a number, as for "2x", and is held at READING_NUMBER_HELD when
    // the digits run too long.
    std::size_t forget = 0;
};

class ParseArguments : public testing::TestWithParam<ArgumentsCase> {};

// Lets text be compared by content instead of by address, and keeps nullptr apart from the empty
// string that "--behind=" gives. A std::string cannot be built from nullptr.
std::string or_none(const char* text) { return text != nullptr ? text : "<none>"; }

TEST_P(ParseArguments, FindsOptionsWhereverTheyStand) {
    const ArgumentsCase& k = GetParam();
    std::vector<char*> argv{const_cast<char*>("tickwise_en")};
    for (const char* a : k.argv) argv.push_back(const_cast<char*>(a));
    // The count includes the program's name. Unlike main's argv, this one has no null pointer
    // after the last word, so parse_arguments must stop by the count, also when it looks for the
    // value of a trailing "--reading". The characters are literals behind a const_cast and must
    // not be written to.
    const Arguments a = parse_arguments(static_cast<int>(argv.size()), argv.data());
    // The other fields are compared after a refusal too, which pins down how much had been read by
    // then.
    EXPECT_EQ(a.action, k.action);
    EXPECT_EQ(a.dry_run, k.dry_run);
    EXPECT_EQ(a.quiet, k.quiet);
    EXPECT_EQ(or_none(a.rate), or_none(k.rate));
    EXPECT_EQ(or_none(a.unknown), or_none(k.unknown));
    EXPECT_EQ(or_none(a.reading), or_none(k.reading));
    EXPECT_EQ(a.behind, k.behind);
    EXPECT_EQ(or_none(a.first), or_none(k.first));
    EXPECT_EQ(a.set, k.set);
    EXPECT_EQ(a.forget, k.forget);
}

using A = Arguments;

// An extra word does not end the reading: in "10 x --help" the help still wins and unknown stays
// empty, whereas "--bogus --help" stops at the first word. Unquoted needs three things together:
// the option is --reading, its value looks like a date, and the time is the very next word. With
// --dry-run between them, or with --behind, the same time is merely Extra. The name becomes part
// of the test's name, so it must be unique and keep to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, ParseArguments, testing::Values(
    ArgumentsCase{.name = "none", .argv = {}},
    ArgumentsCase{.name = "rate", .argv = {"10"}, .rate = "10"},
    ArgumentsCase{.name = "dry_run_first", .argv = {"--dry-run", "10"}, .dry_run = true, .rate = "10"},
    ArgumentsCase{.name = "dry_run_after_the_rate", .argv = {"10", "--dry-run"}, .dry_run = true, .rate = "10"},
    ArgumentsCase{.name = "negative_rate_is_no_option", .argv = {"-10", "--dry-run"}, .dry_run = true, .rate = "-10"},
    ArgumentsCase{.name = "a_dash_and_a_point_is_a_rate", .argv = {"-.5"}, .rate = "-.5"},
    ArgumentsCase{.name = "dash_alone_is_a_rate", .argv = {"-"}, .rate = "-"},
    // A second word is refused, never ignored: "10 2" is no rate of 10.
    ArgumentsCase{.name = "second_rate_word", .argv = {"10", "2"}, .action = A::Extra, .rate = "10", .unknown = "2"},
    ArgumentsCase{.name = "second_word_after_an_option", .argv = {"-0", "--quiet", "-.5"}, .action = A::Extra, .rate = "-0", .quiet = true, .unknown = "-.5"},
    // Help and version act where they stand, as GNU tools do: what follows is not looked at.
    ArgumentsCase{.name = "help_anywhere", .argv = {"10", "x", "--help"}, .action = A::Help, .rate = "10"},
    ArgumentsCase{.name = "short_help", .argv = {"-h"}, .action = A::Help},
    ArgumentsCase{.name = "short_version", .argv = {"10", "-V"}, .action = A::Version, .rate = "10"},
    ArgumentsCase{.name = "version_anywhere", .argv = {"--dry-run", "--version"}, .action = A::Version, .dry_run = true},
    ArgumentsCase{.name = "first_of_help_and_version_wins", .argv = {"--version", "--help", "--bogus"}, .action = A::Version},
    ArgumentsCase{.name = "help_after_a_reading_option", .argv = {"--readings", "--help"}, .action = A::Help, .first = "--readings"},
    ArgumentsCase{.name = "unknown_before_help", .argv = {"--bogus", "--help"}, .action = A::Unknown, .unknown = "--bogus"},
    ArgumentsCase{.name = "unknown", .argv = {"10", "--dryrun"}, .action = A::Unknown, .rate = "10", .unknown = "--dryrun"},
    ArgumentsCase{.name = "dash_letter_is_an_unknown_option", .argv = {"-x", "--help"}, .action = A::Unknown, .unknown = "-x"},
    ArgumentsCase{.name = "a_dash_letter_is_never_the_rate", .argv = {"-z", "10"}, .action = A::Unknown, .unknown = "-z"},
    ArgumentsCase{.name = "no_value_after_an_option_without_one", .argv = {"--dry-run=yes"}, .action = A::Unknown, .unknown = "--dry-run=yes"},
    ArgumentsCase{.name = "quiet_anywhere", .argv = {"10", "--quiet"}, .rate = "10", .quiet = true},
    ArgumentsCase{.name = "short_quiet", .argv = {"-q", "10"}, .rate = "10", .quiet = true},
    // The reading options: the value is the next word, whatever it starts with, or after "=".
    ArgumentsCase{.name = "reading", .argv = {"--reading", "12:00:00", "--dry-run"}, .action = A::Reading, .dry_run = true, .reading = "12:00:00", .first = "--reading"},
    ArgumentsCase{.name = "reading_after_equals", .argv = {"--reading=2027-01-05 12:01:00"}, .action = A::Reading, .reading = "2027-01-05 12:01:00", .first = "--reading"},
    ArgumentsCase{.name = "behind_takes_a_dash", .argv = {"--behind", "-3"}, .action = A::Reading, .reading = "-3", .behind = true, .first = "--behind"},
    ArgumentsCase{.name = "behind_after_equals", .argv = {"--behind=-3"}, .action = A::Reading, .reading = "-3", .behind = true, .first = "--behind"},
    ArgumentsCase{.name = "equals_with_nothing_after", .argv = {"--behind="}, .action = A::Reading, .reading = "", .behind = true, .first = "--behind"},
    ArgumentsCase{.name = "readings_take_no_value", .argv = {"--readings=1"}, .action = A::Unknown, .unknown = "--readings=1"},
    ArgumentsCase{.name = "reading_without_its_value", .argv = {"--dry-run", "--reading"}, .action = A::Missing, .dry_run = true, .unknown = "--reading", .first = "--reading"},
    ArgumentsCase{.name = "unknown_after_a_reading", .argv = {"--reading", "12:00:00", "--bogus"}, .action = A::Unknown, .unknown = "--bogus", .reading = "12:00:00", .first = "--reading"},
    ArgumentsCase{.name = "two_reading_options", .argv = {"--readings", "--forget-readings"}, .action = A::Twice, .unknown = "--forget-readings", .first = "--readings"},
    ArgumentsCase{.name = "reading_twice", .argv = {"--reading", "1:00:00", "--reading=2:00:00"}, .action = A::Twice, .unknown = "--reading", .reading = "1:00:00", .first = "--reading"},
    ArgumentsCase{.name = "behind_after_reading", .argv = {"--reading", "1:00:00", "--behind", "2"}, .action = A::Twice, .unknown = "--behind", .reading = "1:00:00", .first = "--reading"},
    // --set goes with a reading, wherever it stands; --forget-reading takes a number.
    ArgumentsCase{.name = "set_before_the_reading", .argv = {"--set", "--behind", "-3"}, .action = A::Reading, .reading = "-3", .behind = true, .first = "--behind", .set = true},
    ArgumentsCase{.name = "set_alone", .argv = {"--set", "--dry-run"}, .action = A::SetAlone, .dry_run = true, .unknown = "--set", .set = true},
    ArgumentsCase{.name = "set_takes_no_value", .argv = {"--reading", "1:00:00", "--set=yes"}, .action = A::Unknown, .unknown = "--set=yes", .reading = "1:00:00", .first = "--reading"},
    ArgumentsCase{.name = "forget_reading", .argv = {"--forget-reading", "12"}, .action = A::ForgetOne, .reading = "12", .first = "--forget-reading", .forget = 12},
    ArgumentsCase{.name = "forget_reading_held", .argv = {"--forget-reading=99999999999999999999999"}, .action = A::ForgetOne, .reading = "99999999999999999999999", .first = "--forget-reading", .forget = READING_NUMBER_HELD},
    ArgumentsCase{.name = "forget_reading_not_a_number", .argv = {"--forget-reading", "2x"}, .action = A::ForgetOne, .reading = "2x", .first = "--forget-reading"},
    ArgumentsCase{.name = "rate_with_a_reading_option", .argv = {"10", "--forget-readings"}, .action = A::Extra, .rate = "10", .unknown = "10", .first = "--forget-readings"},
    // The time of an unquoted date and time lands as the next word.
    ArgumentsCase{.name = "date_and_time_unquoted", .argv = {"--reading", "2027-01-05", "12:01:00"}, .action = A::Unquoted, .rate = "12:01:00", .unknown = "12:01:00", .reading = "2027-01-05", .first = "--reading"},
    ArgumentsCase{.name = "date_after_equals_and_time_unquoted", .argv = {"--reading=2027-1-5", "12:01:00"}, .action = A::Unquoted, .rate = "12:01:00", .unknown = "12:01:00", .reading = "2027-1-5", .first = "--reading"},
    ArgumentsCase{.name = "a_time_is_no_date", .argv = {"--reading", "12:01:00", "13:00:00"}, .action = A::Extra, .rate = "13:00:00", .unknown = "13:00:00", .reading = "12:01:00", .first = "--reading"},
    ArgumentsCase{.name = "a_word_not_next_to_the_date", .argv = {"--reading", "2027-01-05", "--dry-run", "12:01:00"}, .action = A::Extra, .dry_run = true, .rate = "12:01:00", .unknown = "12:01:00", .reading = "2027-01-05", .first = "--reading"},
    ArgumentsCase{.name = "behind_takes_no_date", .argv = {"--behind", "2027-01-05", "12:01:00"}, .action = A::Extra, .rate = "12:01:00", .unknown = "12:01:00", .reading = "2027-01-05", .behind = true, .first = "--behind"},
    // After "--" every word is an argument: the first of them the rate.
    ArgumentsCase{.name = "double_dash_ends_options", .argv = {"--", "--help"}, .rate = "--help"},
    ArgumentsCase{.name = "double_dash_before_dry_run", .argv = {"--", "--dry-run", "10"}, .action = A::Extra, .rate = "--dry-run", .unknown = "10"},
    ArgumentsCase{.name = "double_dash_before_version", .argv = {"--", "-V"}, .rate = "-V"},
    ArgumentsCase{.name = "double_dash_before_quiet", .argv = {"--", "--quiet"}, .rate = "--quiet"},
    ArgumentsCase{.name = "double_dash_before_reading", .argv = {"--", "--reading", "12:00:00"}, .action = A::Extra, .rate = "--reading", .unknown = "12:00:00"},
    ArgumentsCase{.name = "options_before_double_dash_still_count", .argv = {"--dry-run", "--", "--", "5"}, .action = A::Extra, .dry_run = true, .rate = "--", .unknown = "5"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tickwise
