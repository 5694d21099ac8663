// Runs refused end to end, loudly and with nothing changed: a rate no clock could have, a record too far from the
// clock, one step of more than a day, a command line that cannot be read; beside each, the nearest run that goes on.

#include <gtest/gtest.h>

#include <bit>
#include <ostream>
#include <string>
#include <vector>

#include "e2e_common.h"

namespace tickwise::testing::e2e {
namespace {

// What a run must leave behind, as the Refusal test checks it. The defaults describe a run that
// exits 0, says nothing, keeps its record and does not touch the clock. A field that a row leaves
// out is still checked, against its default.
struct Refused {
    int status = 0;
    std::string err_holds = {};  // a fragment standard error must hold; empty: standard error is empty
    std::string state = SAME;    // bytes after the run, SAME or NONE
    int clock_calls = 0;
    bool report = false;  // standard output holds a report
};

// One row for the Refusal test. The tables fill it with designated initialisers, which C++ accepts
// only in the order of these members, so reordering them breaks the rows. A row without a state
// starts with no record at all.
struct RefusalCase {
    const char* name = nullptr;
    Invocation how = {};
    std::string state = NONE;  // bytes before the run, or NONE
    Refused expect = {};
};

// A record one day before NOW with nothing carried: over a single day a rate owes its own number
// of seconds, so a rate wrongly let through would show up as a step of that size.
const std::string DAY_OLD = state_bytes(int32_t(NOW - 86400), 0.0f);
// A record with 0.25 s carried. The rows of options() expect these same bytes afterwards, the dry
// run included.
const std::string EXAMPLE = state_bytes(LAST, 0.25f);
// Closes a usage error, the kind that exits with 2. The command line table compares it to the
// letter, so a change of wording in the tool has to be made here too.
const std::string TRY_HELP = "Try 'tickwise_en --help' for more information.\n";
// Closes a refusal that exits with 1: the command line was read, but the record's age or the step
// owed rules the correction out.
const std::string GO_ON = ": check the clock; a run without a rate records a new baseline\n";
const char* const Y2026 = "2026-12-23 08:00:00";

// The rate's diagnostic, with the argument as echoed.
std::string out_of_range(const std::string& rate) {
    // The argument is quoted as it was typed, not as it was parsed: 86399.999 must come back as
    // 86399.999, though single precision turns it into 86400.
    return "tickwise_en: rate out of range: " + rate + " (a clock cannot lose or gain a day a day or more)\n" +
           TRY_HELP;
}

// The rate: a key held too long, more than a day a day, either sign.
std::vector<RefusalCase> rates() {
    // 3001 characters. The row below expects the first 64 of them, the 9 and 63 zeros, followed by
    // three dots.
    const std::string long_rate = "9" + std::string(3000, '0');
    // The limits come from number formats. 4294967306 is 2^32 + 10, so 32 bits would keep just 10.
    // Between 65536 and 131072 a float moves in steps of 1/128: 86399.999 rounds up to 86400 and
    // is refused, while 86399.99 becomes 86399.9921875 and runs. That last row owes nearly 60 s,
    // which a float holds as 60 - 2^-18; with 59 s stepped, 1 - 2^-18 is carried, and those are
    // the bits 0x3F7FFFC0.
    return {
        {.name = "rate_past_32_bits",
         .how = at(T0, {"99999999999999999999"}),
         .state = DAY_OLD,
         .expect = {.status = 2, .err_holds = out_of_range("99999999999999999999")}},
        {.name = "rate_that_wrapped_to_ten",
         .how = at(T0, {"4294967306"}),
         .state = DAY_OLD,
         .expect = {.status = 2, .err_holds = out_of_range("4294967306")}},
        {.name = "rate_of_a_day_a_day",
         .how = at(T0, {"86400"}),
         .state = DAY_OLD,
         .expect = {.status = 2, .err_holds = out_of_range("86400")}},
        {.name = "rate_of_a_million",
         .how = at(T0, {"1000000"}),
         .state = DAY_OLD,
         .expect = {.status = 2, .err_holds = out_of_range("1000000")}},
        {.name = "gain_of_a_day_a_day",
         .how = at(T0, {"-86400.5"}),
         .state = DAY_OLD,
         .expect = {.status = 2, .err_holds = out_of_range("-86400.5")}},
        {.name = "rate_refused_before_a_first_run",
         .how = at(T0, {"1000000"}),
         .state = NONE,
         .expect = {.status = 2, .err_holds = out_of_range("1000000"), .state = NONE}},
        {.name = "rate_refused_in_a_dry_run",
         .how = at(T0, {"--dry-run", "1000000"}),
         .state = DAY_OLD,
         .expect = {.status = 2, .err_holds = out_of_range("1000000")}},
        // A day a day as single precision reads it.
        {.name = "rate_that_is_a_day_as_a_float",
         .how = at(T0, {"86399.999"}),
         .state = DAY_OLD,
         .expect = {.status = 2, .err_holds = out_of_range("86399.999")}},
        // An argument of any length is echoed cut short: the line never overruns.
        {.name = "rate_of_3001_digits",
         .how = at(T0, {long_rate}),
         .state = DAY_OLD,
         .expect = {.status = 2, .err_holds = out_of_range(long_rate.substr(0, 64) + "...")}},
        // 60 s at 86399.9921875 s a day owe 59.9999946 s.
        {.name = "just_under_a_day_a_day_is_a_rate",
         .how = at(T0, {"86399.99"}),
         .state = state_bytes(int32_t(NOW - 60), 0.0f),
         .expect = {.status = 0,
                    .state = state_bytes(int32_t(NOW), std::bit_cast<float>(0x3F7FFFC0u)),
                    .clock_calls = 1,
                    .report = true}},
    };
}

// The record's time: more than a day ahead of the clock, or more than ten years behind it.
std::vector<RefusalCase> record_ages() {
    // The diagnostic quotes the record's time first and the clock's last, with one of these two
    // between them, so a row that swapped the times would fail.
    const std::string ahead = ", more than a day ahead of the clock's ";
    const std::string before = ", more than ten years (3652.425 days) before the clock's ";
    const std::string of = "tickwise_en: will not correct from duvavud.dat of ";
    // The first row marks the edge: its record is exactly 86400 s ahead, not more, so the run goes
    // on, reports and leaves record and clock alone. The dead battery row has a negative rate too,
    // but its record is decades ahead and it is refused. A record of 5 is five seconds into 1970,
    // printed 01:00:05 in Madrid, an hour east of UTC, while the faked clock reads the same in
    // either zone.
    return {
        // A negative rate is never applied, even with the clock behind the record.
        {.name = "negative_rate_with_record_a_day_ahead",
         .how = at(T0, {"-10"}),
         .state = state_bytes(int32_t(NOW + 86400), 0.0f),
         .expect = {.status = 0, .report = true}},
        {.name = "record_more_than_a_day_ahead",
         .how = at(Y2026, {"10"}),
         .state = state_bytes(low32(utc(2036, 1, 2, 10, 0, 0)), 0.0f),
         .expect = {.status = 1, .err_holds = of + "2036-01-02 10:00:00" + ahead + "2026-12-23 08:00:00" + GO_ON}},
        {.name = "clock_of_a_dead_battery",
         .how = at("2000-01-01 00:00:05", {"-10"}),
         .state = state_bytes(low32(utc(2026, 12, 22, 8, 0, 0)), 0.0f),
         .expect = {.status = 1, .err_holds = of + "2026-12-22 08:00:00" + ahead + "2000-01-01 00:00:05" + GO_ON}},
        {.name = "baseline_recorded_in_1970",
         .how = at(Y2026, {"10"}),
         .state = state_bytes(5, 0.0f),
         .expect = {.status = 1, .err_holds = of + "1970-01-01 00:00:05" + before + "2026-12-23 08:00:00" + GO_ON}},
        {.name = "baseline_recorded_in_2000",
         .how = at(Y2026, {"1"}),
         .state = state_bytes(low32(utc(2000, 1, 1, 0, 0, 0)), 0.0f),
         .expect = {.status = 1, .err_holds = of + "2000-01-01 00:00:00" + before + "2026-12-23 08:00:00" + GO_ON}},
        {.name = "record_time_in_local_time",
         .how = in_zone(at(Y2026, {"10"}), "Europe/Madrid"),
         .state = state_bytes(5, 0.0f),
         .expect = {.status = 1, .err_holds = "of 1970-01-01 01:00:05" + before + "2026-12-23 08:00:00" + GO_ON}},
    };
}

// One step of more than a day: 100 days at 1000 s a day.
std::vector<RefusalCase> long_steps() {
    // 100 days are 8640000 s. At 1000 s a day they owe 100000 s, above the 86400 s of one day,
    // although the rate itself is well within range.
    const std::string hundred_days = state_bytes(int32_t(NOW - 100 * 86400), 0.0f);
    // The dry run must end like the real one, with status 1 and the same refusal, plus a line
    // saying so. Its rate of 1000.5 owes 100050 s, which shows that the half second a day is
    // counted and printed.
    return {
        {.name = "step_of_more_than_a_day",
         .how = at(T0, {"1000"}),
         .state = hundred_days,
         .expect = {.status = 1,
                    .err_holds = "tickwise_en: will not step the clock by 100000 s, more than a day, owed over "
                                 "8640000 s at 1000 s a day" + GO_ON}},
        {.name = "step_of_more_than_a_day_in_a_dry_run",
         .how = as_if_privileged(at(T0, {"--dry-run", "1000.5"})),
         .state = hundred_days,
         .expect = {.status = 1,
                    .err_holds = "tickwise_en: will not step the clock by 100050 s, more than a day, owed over "
                                 "8640000 s at 1000.5 s a day" + GO_ON +
                                 "tickwise_en: dry run: a real run would stop there; nothing was changed\n"}},
    };
}

// Options wherever they stand; an unknown one is a usage error.
std::vector<RefusalCase> options() {
    // An unknown option stops the run even beside a good rate: a mistyped --dryrun must not turn
    // into a real correction. The long option is cut as the long rate is, at 64 characters with
    // its dashes counted: two dashes and 62 of the 2998 letters.
    return {
        {.name = "dry_run_after_the_rate",
         .how = as_if_privileged(at(T0, {"10", "--dry-run"})),
         .state = EXAMPLE,
         .expect = {.status = 0,
                    .err_holds = "tickwise_en: dry run: would save duvavud.dat and step the clock by 15 s\n",
                    .report = true}},
        {.name = "unknown_option",
         .how = at(T0, {"10", "--dryrun"}),
         .state = EXAMPLE,
         .expect = {.status = 2, .err_holds = "tickwise_en: unrecognised option '--dryrun'\n" + TRY_HELP}},
        {.name = "unknown_short_option",
         .how = at(T0, {"-x", "10"}),
         .state = EXAMPLE,
         .expect = {.status = 2, .err_holds = "tickwise_en: unrecognised option '-x'\n" + TRY_HELP}},
        {.name = "unknown_option_of_3000_bytes",
         .how = at(T0, {"--" + std::string(2998, 'x')}),
         .state = EXAMPLE,
         .expect = {.status = 2,
                    .err_holds = "tickwise_en: unrecognised option '--" + std::string(62, 'x') + "...'\n" + TRY_HELP}},
    };
}

// A command line that cannot be read whole, wherever the fault stands: its line in full, exit status 2, and the
// directory exactly as it was, what an earlier run left behind included. Nothing is read or removed first.
struct CommandLineCase {
    const char* name = nullptr;
    std::vector<std::string> args = {};
    std::string err = {};  // the line before the one naming --help
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type. A failing case then prints its name.
void PrintTo(const CommandLineCase& k, std::ostream* os) { *os << k.name; }

const std::string SET_ALONE = "'--set' sets the clock to a reading: give it with --reading TIME or --behind SECONDS\n";
// Builds the expected line around the value as given; an empty value shows as a bare pair of
// quotes.
std::string NOT_A_NUMBER(const std::string& n) {
    return "not a reading number: '" + n + "' (give a number from 1, as --readings lists them)\n";
}

// Begins with the closing quote, because a row supplies the opening quote and the argument just
// before it.
const std::string RATE_SLIP = "' (give RATE or RATE:OFFRATE, decimal numbers such as 10.4 or 10.4:-2.1)\n";

// Each row gives the arguments and the first diagnostic line, without the program's name and the
// --help line that the test adds around it.
std::vector<CommandLineCase> command_lines() {
    const std::string not_a_time = "' (give YYYY-MM-DD HH:MM:SS or HH:MM:SS, local time)\n";
    const std::string extra = "tickwise_en: extra argument '";
    // Where a command line holds two faults, the row fixes which one is told: --set with a bad
    // time gets the time's message. A value is taken even when it looks like an option, so -1
    // after --forget-reading is a bad number and not an unknown option. An empty value after the
    // equals sign is a bad number as well, but with no sign and no next word the option needs a
    // value.
    return {
        {"two_reading_options", {"--readings", "--forget-readings"},
         "'--readings' and '--forget-readings' cannot go together: give one of them\n"},
        {"forget_after_a_reading", {"--reading", "12:00:00", "--forget-readings"},
         "'--reading' and '--forget-readings' cannot go together: give one of them\n"},
        {"reading_twice", {"--reading", "12:00:00", "--reading=12:00:01"}, "'--reading' is given twice: give it once\n"},
        {"unknown_after_a_reading", {"--reading", "12:00:00", "--bogus"}, "unrecognised option '--bogus'\n"},
        {"unknown_after_forgetting", {"--forget-readings", "--dryrun"}, "unrecognised option '--dryrun'\n"},
        {"reading_not_a_time", {"--reading", "25:61:00"}, "not a time: '25:61:00" + not_a_time},
        {"reading_after_equals_not_a_time", {"--dry-run", "--reading=12:60:00"}, "not a time: '12:60:00" + not_a_time},
        {"reading_with_a_bad_uncertainty", {"--reading", "12:00:00 +-0"}, "not a time: '12:00:00 +-0" + not_a_time},
        {"behind_not_seconds", {"--behind", "27s"}, "not a number of seconds: '27s'\n"},
        {"behind_after_equals_not_seconds", {"--behind=1e3"}, "not a number of seconds: '1e3'\n"},
        {"date_and_time_unquoted", {"--reading", "2027-01-05", "12:01:00"},
         "not a time: '2027-01-05' (quote a date and time together: --reading '2027-01-05 12:01:00')\n"},
        {"second_rate_word", {"10", "2"}, "extra argument '2': give one RATE, or RATE:OFFRATE as one word\n"},
        {"rate_with_readings", {"--readings", "10"}, "extra argument '10': --readings takes no rate\n"},
        {"rate_with_a_reading", {"10", "--behind", "3"}, "extra argument '10': --behind takes no rate\n"},
        {"colon_without_a_first_rate", {":5"}, "not a rate: ':5" + RATE_SLIP},
        {"blank_before_the_colon", {"10 :5"}, "not a rate: '10 :5" + RATE_SLIP},
        {"point_before_the_colon", {"10.:5"}, "not a rate: '10.:5" + RATE_SLIP},
        {"exponent_before_the_colon", {"1e3:2"}, "not a rate: '1e3:2" + RATE_SLIP},
        {"two_colons", {"10:5:3"}, "not a rate: '10:5:3" + RATE_SLIP},
        {"colon_alone", {":"}, "not a rate: ':" + RATE_SLIP},
        {"colon_slip_in_a_dry_run", {"--dry-run", "1e3:2"}, "not a rate: '1e3:2" + RATE_SLIP},
        // --set only with a reading.
        {"set_alone", {"--set"}, SET_ALONE},
        {"set_with_a_rate", {"5", "--set"}, SET_ALONE},
        {"set_with_the_list", {"--set", "--readings"}, SET_ALONE},
        {"set_with_forgetting", {"--forget-reading", "1", "--set"}, SET_ALONE},
        {"set_with_a_reading_not_a_time", {"--set", "--reading", "25:61:00"}, "not a time: '25:61:00" + not_a_time},
        // --forget-reading N: a number from 1, digits alone; one beyond the count is the readings' to say.
        {"forget_reading_zero", {"--forget-reading", "0"}, NOT_A_NUMBER("0")},
        {"forget_reading_not_a_number", {"--forget-reading", "two"}, NOT_A_NUMBER("two")},
        {"forget_reading_negative", {"--forget-reading", "-1"}, NOT_A_NUMBER("-1")},
        {"forget_reading_signed", {"--forget-reading=+2"}, NOT_A_NUMBER("+2")},
        {"forget_reading_empty", {"--forget-reading="}, NOT_A_NUMBER("")},
        {"forget_reading_with_a_decimal", {"--forget-reading", "2.0"}, NOT_A_NUMBER("2.0")},
        {"forget_reading_without_a_number", {"--forget-reading"}, "option '--forget-reading' needs a value\n"},
        {"forget_reading_and_all", {"--forget-reading", "1", "--forget-readings"},
         "'--forget-reading' and '--forget-readings' cannot go together: give one of them\n"},
        {"forget_reading_twice", {"--forget-reading", "1", "--forget-reading", "2"},
         "'--forget-reading' is given twice: give it once\n"},
    };
}

// Adds nothing to the base; the separate type is what ties the table of command lines to its own
// test.
class CommandLine : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLine, IsRefusedWholeBeforeAnythingIsReadOrRemoved) {
    const CommandLineCase& k = GetParam();
    Scratch dir;
    // Two half-written files as an interrupted run might leave them. They make any cleaning up
    // before the arguments are checked visible.
    dir.write("duvavud.dat.new", "half");
    dir.write("duvavud.readings.new", "half");
    // Taken after the two files are planted, so that they are part of what has to survive.
    const std::string before = dir.snapshot();

    const Outcome o = run_tool(dir.path(), at("2026-12-21 12:00:00", k.args));

    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.out, "");
    // Compares the whole of standard error, so a second diagnostic or a stray warning fails the
    // case too.
    EXPECT_EQ(o.err, "tickwise_en: " + k.err + TRY_HELP);
    EXPECT_EQ(dir.snapshot(), before) << "nothing written, nothing removed";
    EXPECT_TRUE(o.clock_calls.empty()) << o.trace;
}

// The row's name becomes part of the test's name, so names must be unique within the table and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, CommandLine, ::testing::ValuesIn(command_lines()),
                         [](const auto& info) { return std::string(info.param.name); });

void PrintTo(const RefusalCase& k, std::ostream* os) { *os << k.name; }

class Refusal : public ::testing::TestWithParam<RefusalCase> {};

// Runs that go on share this test with the refused ones; the row's expectation alone tells them
// apart.
TEST_P(Refusal, ChangesNothingAndSaysWhy) {
    const RefusalCase& k = GetParam();
    Scratch dir;
    // With NONE no file is written, which is the state before a first run.
    if (k.state != NONE) dir.write("duvavud.dat", k.state);

    const Outcome o = run_tool(dir.path(), k.how);

    EXPECT_EQ(o.status, k.expect.status);
    // Silence needs its own check: an empty fragment is found in any text, so the search below
    // would pass whatever was printed.
    if (k.expect.err_holds.empty()) {
        EXPECT_EQ(o.err, "");
    } else {
        EXPECT_NE(o.err.find(k.expect.err_holds), std::string::npos) << o.err;
    }
    // Checks only whether there was a report, not what it says; the text is shown if this fails.
    EXPECT_EQ(!o.out.empty(), k.expect.report) << o.out;
    // SAME is resolved here to the bytes the row started with.
    expect_state(dir, k.expect.state == SAME ? k.state : k.expect.state);
    EXPECT_EQ(static_cast<int>(o.clock_calls.size()), k.expect.clock_calls) << o.trace;
}

// Shared by the four tables below. The prefix of each keeps its tests apart, so a name has to be
// unique only within its own table.
std::string name(const ::testing::TestParamInfo<RefusalCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Rate, Refusal, ::testing::ValuesIn(rates()), name);
INSTANTIATE_TEST_SUITE_P(RecordAge, Refusal, ::testing::ValuesIn(record_ages()), name);
INSTANTIATE_TEST_SUITE_P(LongStep, Refusal, ::testing::ValuesIn(long_steps()), name);
INSTANTIATE_TEST_SUITE_P(Option, Refusal, ::testing::ValuesIn(options()), name);

}  // namespace
}  // namespace tickwise::testing::e2e
