// The options end to end: --help and --version, dry runs, a rate word after "--" or without digits, and the forms
// GNU tools accept (--reading=, --behind=, -q). None of them changes the state file or sets the clock.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_common.h"

namespace tickwise::testing::e2e {
namespace {

const std::string EXAMPLE = state_bytes(LAST, 0.25f);
const std::string NOT_DUE = head_en(EXAMPLE_LAST, EXAMPLE_LAST, "0.000000", "0.000000", "0.250000", "0.250000");
// The worked example at a rate of 0: a report, nothing owed.
const std::string AT_NO_RATE = head_en(EXAMPLE_LAST, EXAMPLE_NOW, "129600.000000", "0.000000", "0.250000", "0.250000");
// Not due, one rate or two: the side file is still kept; no RTC here to set.
const std::string NOT_DUE_KEEPS_CLOCKS =
    "tickwise_en: dry run: nothing is due: would save duvavud.clocks (there is no hardware clock to set)\n";

Invocation without_boot_id(Invocation how) {
    how.boot_id = "none";
    return how;
}

// Help and version, wherever they stand among the arguments.
std::vector<E2ECase> help_and_version() {
    return {
        {.name = "help_english",
         .how = at(T0, {"--help", "10"}),
         .state = NONE,
         .expect = {.status = 0, .out = USAGE_EN, .state = NONE}},
        {.name = "help_after_a_word",
         .how = at(T0, {"x", "--help"}),
         .state = NONE,
         .expect = {.status = 0, .out = USAGE_EN, .state = NONE}},
        {.name = "short_help",
         .how = at(T0, {"-h"}),
         .state = NONE,
         .expect = {.status = 0, .out = USAGE_EN, .state = NONE}},
        // An existing record stays as it is.
        {.name = "help_spanish",
         .how = at(T0, {"--help"}, "es"),
         .state = EXAMPLE,
         .expect = {.status = 0, .out = USAGE_ES}},
        {.name = "version",
         .how = at(T0, {"--version"}),
         .state = NONE,
         .expect = {.status = 0, .out = "tickwise_en " TICKWISE_VERSION "\n", .state = NONE}},
        {.name = "short_version",
         .how = at(T0, {"10", "-V"}),
         .state = NONE,
         .expect = {.status = 0, .out = "tickwise_en " TICKWISE_VERSION "\n", .state = NONE}},
        {.name = "version_spanish",
         .how = at(T0, {"--version"}, "es"),
         .state = NONE,
         .expect = {.status = 0, .out = "tickwise_es " TICKWISE_VERSION "\n", .state = NONE}},
    };
}

// The report and what a real run would do; the directory left exactly as it was,
// a save's leftover included.
std::vector<E2ECase> dry_runs() {
    return {
        {.name = "dry_run_due_prints_the_report_and_changes_nothing",
         .how = as_if_privileged(at(T0, {"--dry-run", "10"})),
         .state = EXAMPLE,
         .expect = {.status = 0,
                    .out = HEAD_EN + "\nBefore 20:0:0:12 Now 20:0:15:12 ",
                    .err = "tickwise_en: dry run: would save duvavud.dat and step the clock by 15 s\n"}},
        {.name = "dry_run_spanish",
         .how = as_if_privileged(at(T0, {"--dry-run", "10"}, "es")),
         .state = EXAMPLE,
         .expect = {.status = 0,
                    .out = HEAD_ES + "\nAntes 20:0:0:12 Ahora 20:0:15:12 ",
                    .err = "tickwise_es: simulaci\xA2n: se guardar\xA1" "a duvavud.dat y se adelantar\xA1" "a el reloj "
                           "15 s\n"}},
        {.name = "dry_run_without_state_creates_none",
         .how = at(T0, {"--dry-run", "10"}),
         .state = NONE,
         .expect = {.status = 0,
                    .err = "tickwise_en: dry run: would record a new baseline in duvavud.dat\n",
                    .state = NONE}},
        {.name = "dry_run_not_due",
         .how = at("1996-01-15 08:00:00", {"--dry-run", "10"}),
         .state = EXAMPLE,
         .expect = {.status = 0, .out = NOT_DUE, .err = NOT_DUE_KEEPS_CLOCKS}},
        // No boot id (some containers): no side file either, so nothing at all.
        {.name = "dry_run_not_due_without_a_boot_id",
         .how = without_boot_id(at("1996-01-15 08:00:00", {"--dry-run", "10"})),
         .state = EXAMPLE,
         .expect = {.status = 0, .out = NOT_DUE, .err = "tickwise_en: dry run: nothing is due: would change nothing\n"}},
    };
}

// A rate that is a word: it counts as 0, and the run says so.
std::vector<E2ECase> rate_words() {
    return {
        // After "--" the first word is the rate: here one without digits, so nothing is ever due.
        {.name = "double_dash_makes_dry_run_the_rate",
         .how = at(T0, {"--", "--dry-run"}),
         .state = EXAMPLE,
         .expect = {.status = 0,
                    .out = AT_NO_RATE,
                    .err = "tickwise_en: warning: the rate '--dry-run' has no digits and counts as 0: "
                           "nothing will be corrected\n", .clocks = true}},
        {.name = "rate_without_digits_warns",
         .how = at(T0, {"ten"}),
         .state = EXAMPLE,
         .expect = {.status = 0,
                    .out = AT_NO_RATE,
                    .err = "tickwise_en: warning: the rate 'ten' has no digits and counts as 0: "
                           "nothing will be corrected\n", .clocks = true}},
    };
}

// The forms GNU tools accept, and rates without a digit before the point.
std::vector<E2ECase> forms() {
    const std::string no_rate_yet = "no rate yet: the readings span less than a day; read again after 1996-01-17 20:00:00\n";
    return {
        // 36 hours at 0.5 s a day are 0.75 s, and the carried 0.25 makes 1 s.
        {.name = "rate_without_a_whole",
         .how = as_if_privileged(at(T0, {"--dry-run", ".5"})),
         .state = EXAMPLE,
         .expect = {.status = 0,
                    .out = head_en(EXAMPLE_LAST, EXAMPLE_NOW, "129600.000000", "0.750000", "0.250000", "1.000000") +
                           "\nBefore 20:0:0:12 Now 20:0:1:12 ",
                    .err = "tickwise_en: dry run: would save duvavud.dat and step the clock by 1 s\n"}},
        // A gain, never applied.
        {.name = "negative_rate_without_a_whole",
         .how = at(T0, {"--dry-run", "-.5"}),
         .state = EXAMPLE,
         .expect = {.status = 0,
                    .out = head_en(EXAMPLE_LAST, EXAMPLE_NOW, "129600.000000", "-0.750000", "0.250000", "-0.500000"),
                    .err = NOT_DUE_KEEPS_CLOCKS}},
        // A point with no digits after it is trailing text, as "12s" is: 10.
        {.name = "rate_with_a_point_and_no_decimals",
         .how = as_if_privileged(at(T0, {"--dry-run", "10."})),
         .state = EXAMPLE,
         .expect = {.status = 0,
                    .out = HEAD_EN + "\nBefore 20:0:0:12 Now 20:0:15:12 ",
                    .err = "tickwise_en: dry run: would save duvavud.dat and step the clock by 15 s\n"}},
        {.name = "short_quiet",
         .how = at(T0, {"-q"}),
         .state = NONE,
         .expect = {.status = 0, .state = state_bytes(int32_t(NOW), 0.0f)}},
        // The clock shows 20:00:00.12.
        {.name = "reading_after_equals",
         .how = at(T0, {"--dry-run", "--reading=1996-01-16 20:00:00"}),
         .state = NONE,
         .expect = {.status = 0,
                    .out = "reading 1: the clock is 0.1 s ahead (+-0.3 s)\n" + no_rate_yet,
                    .err = "tickwise_en: dry run: would keep the reading in duvavud.readings\n",
                    .state = NONE}},
        {.name = "behind_after_equals_spanish",
         .how = at(T0, {"--dry-run", "--behind=27"}, "es"),
         .state = NONE,
         .expect = {.status = 0,
                    .out = "lectura 1: el reloj va 27,0 s atrasado (\xF1" "1,0 s)\n"
                           "la lectura 1 no se corrige hasta que otra lectura coincida con ella: tome otra dentro "
                           "de un minuto, o ponga el reloj en hora seg\xA3n ella con --set\n"
                           "a\xA3n no hay ritmo: las lecturas abarcan menos de un d\xA1" "a; tome otra lectura despu\x82s "
                           "del 1996-01-17 20:00:00\n",
                    .err = "tickwise_es: simulaci\xA2n: se guardar\xA1" "a la lectura en duvavud.readings\n",
                    .state = NONE}},
    };
}

class Options : public ::testing::TestWithParam<E2ECase> {};

TEST_P(Options, Run) { run_and_check(GetParam()); }

INSTANTIATE_TEST_SUITE_P(HelpAndVersion, Options, ::testing::ValuesIn(help_and_version()), row_name);
INSTANTIATE_TEST_SUITE_P(DryRun, Options, ::testing::ValuesIn(dry_runs()), row_name);
INSTANTIATE_TEST_SUITE_P(RateWord, Options, ::testing::ValuesIn(rate_words()), row_name);
INSTANTIATE_TEST_SUITE_P(Form, Options, ::testing::ValuesIn(forms()), row_name);

}  // namespace
}  // namespace tickwise::testing::e2e
