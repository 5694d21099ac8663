// Correcting runs end to end: due and not due, decimal rates, across midnight, daylight saving, a year and 2038,
// where the report goes (a terminal, a closed pipe, a full disk, one stream with the diagnostics), and a step or a
// save that fails. Each checks the report, standard error, the exit status, the state file and every clock step.

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "e2e_common.h"

namespace tickwise::testing::e2e {
namespace {

const std::string EXAMPLE = state_bytes(LAST, 0.25f);               // 15.25 s owed at 10 s a day
const std::string AFTER_EXAMPLE = state_bytes(int32_t(NOW), 0.25f);  // saved before the 15 s step
const std::string STEPPED_15 = "\nBefore 20:0:0:12 Now 20:0:15:12 ";
const std::string NOT_DUE = head_en(EXAMPLE_LAST, EXAMPLE_LAST, "0.000000", "0.000000", "0.250000", "0.250000");
const char* const AT_LAST = "1996-01-15 08:00:00";
const std::string NTP_WARNING = "tickwise_en: warning: an NTP service also keeps this clock: two correctors will fight\n";

// Less than a second owed: the full report up to the summary row, the state bit for bit.
std::vector<E2ECase> not_due() {
    return {
        {.name = "not_due_leaves_state_bit_for_bit",
         .how = at(AT_LAST, {"10"}),
         .state = EXAMPLE,
         .expect = {.status = 0, .out = NOT_DUE, .clocks = true}},
        {.name = "negative_rate_not_due",
         .how = at(T0, {"-7"}),
         .state = state_bytes(LAST, 0.5f),
         .expect = {.status = 0,
                    .out = head_en(EXAMPLE_LAST, EXAMPLE_NOW, "129600.000000", "-10.500000", "0.500000",
                                   "-10.000000"), .clocks = true}},
        // The clock was set back by hand after the last correction.
        {.name = "last_update_a_few_seconds_ahead",
         .how = at(T0, {"10"}),
         .state = state_bytes(int32_t(NOW + 5), 0.25f),
         .expect = {.status = 0,
                    .out = head_en("Tue Jan 16 20:00:05 1996\n", EXAMPLE_NOW, "-5.000000", "-0.000579", "0.250000",
                                   "0.249421"), .clocks = true}},
        {.name = "ntp_synchronised_not_due_says_nothing",
         .how = synchronised(at(AT_LAST, {"10"})),
         .state = EXAMPLE,
         .expect = {.status = 0, .out = NOT_DUE, .clocks = true}},
    };
}

// A whole second or more owed: saved, then the clock stepped by the whole seconds.
std::vector<E2ECase> due() {
    return {
        {.name = "worked_example_english",
         .how = at(T0, {"10"}),
         .state = EXAMPLE,
         .expect = {.status = 0, .out = HEAD_EN + STEPPED_15, .state = AFTER_EXAMPLE, .clock_calls = {{15, 0}}, .clocks = true}},
        {.name = "worked_example_spanish",
         .how = at(T0, {"10"}, "es"),
         .state = EXAMPLE,
         .expect = {.status = 0,
                    .out = HEAD_ES + "\nAntes 20:0:0:12 Ahora 20:0:15:12 ",
                    .state = AFTER_EXAMPLE,
                    .clock_calls = {{15, 0}}, .clocks = true}},
        {.name = "longer_file_counts_eight_bytes_and_is_rewritten",
         .how = at(T0, {"10"}),
         .state = EXAMPLE + "more",
         .expect = {.status = 0, .out = HEAD_EN + STEPPED_15, .state = AFTER_EXAMPLE, .clock_calls = {{15, 0}}, .clocks = true}},
        {.name = "ntp_synchronised_clock_warns_and_still_corrects",
         .how = synchronised(at(T0, {"10"})),
         .state = EXAMPLE,
         .expect = {.status = 0,
                    .out = HEAD_EN + STEPPED_15,
                    .err = NTP_WARNING,
                    .state = AFTER_EXAMPLE,
                    .clock_calls = {{15, 0}}, .clocks = true}},
    };
}

// Decimal rates, as measured: the nearest float, and its fraction carried.
std::vector<E2ECase> decimal_rates() {
    return {
        {.name = "decimal_rate",
         .how = at(T0, {"10.4"}),
         .state = EXAMPLE,
         .expect = {.status = 0,
                    .out = head_en(EXAMPLE_LAST, EXAMPLE_NOW, "129600.000000", "15.599999", "0.250000", "15.849999") +
                           STEPPED_15,
                    .state = state_bytes(int32_t(NOW), std::bit_cast<float>(0x3F599990u)),
                    .clock_calls = {{15, 0}}, .clocks = true}},
        {.name = "decimal_rate_with_a_comma",
         .how = at(T0, {"12,5"}),
         .state = EXAMPLE,
         .expect = {.status = 0,
                    .out = head_en(EXAMPLE_LAST, EXAMPLE_NOW, "129600.000000", "18.750000", "0.250000", "19.000000") +
                           "\nBefore 20:0:0:12 Now 20:0:19:12 ",
                    .state = state_bytes(int32_t(NOW), 0.0f),
                    .clock_calls = {{19, 0}}, .clocks = true}},
        {.name = "half_a_second_a_day",
         .how = at(T0, {"0.5"}),
         .state = state_bytes(int32_t(NOW - 259200), 0.0f),
         .expect = {.status = 0,
                    .out = head_en("Sat Jan 13 20:00:00 1996\n", EXAMPLE_NOW, "259200.000000", "1.500000", "0.000000",
                                   "1.500000") +
                           "\nBefore 20:0:0:12 Now 20:0:1:12 ",
                    .state = state_bytes(int32_t(NOW), 0.5f),
                    .clock_calls = {{1, 0}}, .clocks = true}},
    };
}

// Steps across the calendar: midnight, the new year, a daylight saving change, 2038.
std::vector<E2ECase> calendar() {
    const std::int64_t y2040_last = utc(2040, 1, 15, 8, 0, 0);
    const std::int64_t y2040_now = utc(2040, 1, 16, 20, 0, 0);
    return {
        // 0.1 day at 10 s a day is one second; the step carries into the next day.
        {.name = "across_midnight",
         .how = at("1996-01-16 23:59:59.00", {"10"}),
         .state = state_bytes(int32_t(utc(1996, 1, 16, 21, 35, 59)), 0.0f),
         .expect = {.status = 0,
                    .out = head_en("Tue Jan 16 21:35:59 1996\n", "Tue Jan 16 23:59:59 1996\n", "8640.000000",
                                   "1.000000", "0.000000", "1.000000") +
                           "\nBefore 23:59:59:0 Now 0:0:0:0 ",
                    .state = state_bytes(int32_t(utc(1996, 1, 16, 23, 59, 59)), 0.0f),
                    .clock_calls = {{1, 0}}, .clocks = true}},
        // A leap year at 10 s a day: 3660.5 s, of which 3660 reach the clock, across the new year.
        {.name = "year_long_stretch",
         .how = at("1996-12-31 23:30:00.50", {"10"}),
         .state = state_bytes(int32_t(utc(1995, 12, 31, 23, 30, 0)), 0.5f),
         .expect = {.status = 0,
                    .out = head_en("Sun Dec 31 23:30:00 1995\n", "Tue Dec 31 23:30:00 1996\n", "31622400.000000",
                                   "3660.000000", "0.500000", "3660.500000") +
                           "\nBefore 23:30:0:50 Now 0:31:0:50 ",
                    .state = state_bytes(int32_t(utc(1996, 12, 31, 23, 30, 0)), 0.5f),
                    .clock_calls = {{3660, 0}}, .clocks = true}},
        // The clock springs forward at 02:00 CET; the step is still exactly one second.
        {.name = "across_daylight_saving_change",
         .how = in_zone(at("2026-03-29 01:59:59", {"1"}), "Europe/Madrid"),
         .state = state_bytes(int32_t(utc(2026, 3, 28, 0, 59, 59)), 0.0f),
         .expect = {.status = 0,
                    .out = head_en("Sat Mar 28 01:59:59 2026\n", "Sun Mar 29 01:59:59 2026\n", "86400.000000",
                                   "1.000000", "0.000000", "1.000000") +
                           "\nBefore 1:59:59:0 Now 3:0:0:0 ",
                    .state = state_bytes(int32_t(utc(2026, 3, 29, 0, 59, 59)), 0.0f),
                    .clock_calls = {{1, 0}}, .clocks = true}},
        // Past 2038 the file keeps its 32-bit field: the low bits of the time,
        // read back as the moment nearest to the present.
        {.name = "worked_example_in_2040",
         .how = at("2040-01-16 20:00:00.12", {"10"}),
         .state = state_bytes(low32(y2040_last), 0.25f),
         .expect = {.status = 0,
                    .out = head_en("Sun Jan 15 08:00:00 2040\n", "Mon Jan 16 20:00:00 2040\n", "129600.000000",
                                   "15.000000", "0.250000", "15.250000") +
                           STEPPED_15,
                    .state = state_bytes(low32(y2040_now), 0.25f),
                    .clock_calls = {{15, 0}}, .clocks = true}},
        {.name = "worked_example_in_2040_spanish",
         .how = at("2040-01-16 20:00:00.12", {"10"}, "es"),
         .state = state_bytes(low32(y2040_last), 0.25f),
         .expect = {.status = 0,
                    .out = head_es("Sun Jan 15 08:00:00 2040\n", "Mon Jan 16 20:00:00 2040\n") +
                           "\nAntes 20:0:0:12 Ahora 20:0:15:12 ",
                    .state = state_bytes(low32(y2040_now), 0.25f),
                    .clock_calls = {{15, 0}}, .clocks = true}},
        {.name = "stretch_across_2038_01_19",
         .how = at("2038-01-19 15:00:00", {"10"}),
         .state = state_bytes(low32(utc(2038, 1, 18, 15, 0, 0)), 0.0f),
         .expect = {.status = 0,
                    .out = head_en("Mon Jan 18 15:00:00 2038\n", "Tue Jan 19 15:00:00 2038\n", "86400.000000",
                                   "10.000000", "0.000000", "10.000000") +
                           "\nBefore 15:0:0:0 Now 15:0:10:0 ",
                    .state = state_bytes(low32(utc(2038, 1, 19, 15, 0, 0)), 0.0f),
                    .clock_calls = {{10, 0}}, .clocks = true}},
        // 3287 days at 1 s a day: 54 min 47 s.
        {.name = "file_from_2017_read_in_2026",
         .how = at("2026-12-23 08:00:00", {"1"}),
         .state = state_bytes(low32(utc(2017, 12, 23, 8, 0, 0)), 0.25f),
         .expect = {.status = 0,
                    .out = head_en("Sat Dec 23 08:00:00 2017\n", "Wed Dec 23 08:00:00 2026\n", "283996800.000000",
                                   "3287.000000", "0.250000", "3287.250000") +
                           "\nBefore 8:0:0:0 Now 8:54:47:0 ",
                    .state = state_bytes(low32(utc(2026, 12, 23, 8, 0, 0)), 0.25f),
                    .clock_calls = {{3287, 0}}, .clocks = true}},
    };
}

// Where the report goes. It is written last: the correction stands when nobody
// can read it, and the failure is said (no SIGPIPE).
std::vector<E2ECase> report() {
    return {
        // On a terminal the report ends its last line; into files and pipes it does not.
        {.name = "on_a_terminal_the_report_ends_its_line",
         .how = on_a_terminal(at(T0, {"10"})),
         .state = EXAMPLE,
         .expect = {.status = 0, .out = HEAD_EN + STEPPED_15 + "\n", .state = AFTER_EXAMPLE, .clock_calls = {{15, 0}}, .clocks = true}},
        {.name = "on_a_terminal_a_report_not_due_ends_its_line",
         .how = on_a_terminal(at(AT_LAST, {"10"})),
         .state = EXAMPLE,
         .expect = {.status = 0, .out = NOT_DUE + "\n", .clocks = true}},
        {.name = "report_into_a_closed_pipe",
         .how = into_a_closed_pipe(at(T0, {"10"})),
         .state = EXAMPLE,
         .expect = {.status = 1,
                    .err = "tickwise_en: cannot write the report: Broken pipe\n",
                    .state = AFTER_EXAMPLE,
                    .clock_calls = {{15, 0}}, .clocks = true}},
        {.name = "report_unwritable_after_the_step",
         .how = report_unwritable(at(T0, {"10"})),
         .state = EXAMPLE,
         .expect = {.status = 1,
                    .err = "tickwise_en: cannot write the report: No space left on device\n",
                    .state = AFTER_EXAMPLE,
                    .clock_calls = {{15, 0}}, .clocks = true}},
        // Both on one file, as in a terminal, the journal or with 2>&1: the report first.
        {.name = "report_then_diagnostics_on_one_stream",
         .how = on_one_stream(synchronised(at(T0, {"10"}))),
         .state = EXAMPLE,
         .expect = {.status = 0, .out = HEAD_EN + STEPPED_15 + NTP_WARNING, .state = AFTER_EXAMPLE,
                    .clock_calls = {{15, 0}}, .clocks = true}},
    };
}

// A step or a save that fails: nothing recorded that did not happen, one line on standard error.
std::vector<E2ECase> failures() {
    return {
        {.name = "refused_by_the_kernel_keeps_the_delay_owed",
         .how = refused(at(T0, {"10"})),
         .state = EXAMPLE,
         .expect = {.status = 1,
                    .out = HEAD_EN + "\nBefore 20:0:0:12 ",
                    .err = "tickwise_en: cannot set the clock: Operation not permitted\n",
                    .clock_calls = {{-1, -1}}}},
        {.name = "refused_spanish",
         .how = refused(at(T0, {"10"}, "es")),
         .state = EXAMPLE,
         .expect = {.status = 1,
                    .out = HEAD_ES + "\nAntes 20:0:0:12 ",
                    .err = "tickwise_es: no se puede poner en hora el reloj: Operaci\xA2n no permitida\n",
                    .clock_calls = {{-1, -1}}}},
        {.name = "unsaved_state_never_steps_the_clock",
         .how = read_only(at(T0, {"10"})),
         .state = EXAMPLE,
         .expect = {.status = 1, .out = HEAD_EN, .err = "tickwise_en: cannot save <dir>/duvavud.dat: Permission denied (run it as root, or through the timer)\n"}},
    };
}

class Steps : public ::testing::TestWithParam<E2ECase> {};

TEST_P(Steps, Run) { run_and_check(GetParam()); }

INSTANTIATE_TEST_SUITE_P(NotDue, Steps, ::testing::ValuesIn(not_due()), row_name);
INSTANTIATE_TEST_SUITE_P(Due, Steps, ::testing::ValuesIn(due()), row_name);
INSTANTIATE_TEST_SUITE_P(DecimalRate, Steps, ::testing::ValuesIn(decimal_rates()), row_name);
INSTANTIATE_TEST_SUITE_P(Calendar, Steps, ::testing::ValuesIn(calendar()), row_name);
INSTANTIATE_TEST_SUITE_P(Report, Steps, ::testing::ValuesIn(report()), row_name);
INSTANTIATE_TEST_SUITE_P(Failure, Steps, ::testing::ValuesIn(failures()), row_name);

}  // namespace
}  // namespace tickwise::testing::e2e
