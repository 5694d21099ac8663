// Recording runs end to end: a first run, a run without a rate, --quiet, and a damaged state file (too short, a carry
// that is no delay) replaced by a new baseline. None of them reports or touches the clock.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_common.h"

namespace tickwise::testing::e2e {
namespace {

const std::string EXAMPLE = state_bytes(LAST, 0.25f);
const std::string BASELINE = state_bytes(int32_t(NOW), 0.0f);
const std::string DAMAGED = "tickwise_en: recording a new baseline over a damaged duvavud.dat: ";

// No record, or no rate: the present time recorded, one line naming the file.
std::vector<E2ECase> recording() {
    return {
        {.name = "first_run_without_argument",
         .how = at(T0, {}),
         .state = NONE,
         .expect = {.status = 0, .err = RECORDED, .state = BASELINE}},
        {.name = "first_run_with_argument",
         .how = at(T0, {"10"}),
         .state = NONE,
         .expect = {.status = 0, .err = RECORDED, .state = BASELINE, .clocks = true}},
        {.name = "first_run_quiet",
         .how = at(T0, {"10", "--quiet"}),
         .state = NONE,
         .expect = {.status = 0, .err = "", .state = BASELINE, .clocks = true}},
        {.name = "first_run_spanish",
         .how = at(T0, {"10"}, "es"),
         .state = NONE,
         .expect = {.status = 0,
                    .err = "tickwise_es: se ha registrado una nueva referencia en <dir>/duvavud.dat\n",
                    .state = BASELINE, .clocks = true}},
        {.name = "no_argument_resets",
         .how = at(T0, {}),
         .state = EXAMPLE,
         .expect = {.status = 0, .err = RECORDED, .state = BASELINE}},
        // Past 2038: the low 32 bits of the time.
        {.name = "recording_in_2040",
         .how = at("2040-01-16 20:00:00", {}),
         .state = NONE,
         .expect = {.status = 0, .err = RECORDED, .state = state_bytes(low32(utc(2040, 1, 16, 20, 0, 0)), 0.0f)}},
        {.name = "record_fails_in_read_only_directory",
         .how = read_only(at(T0, {})),
         .state = EXAMPLE,
         .expect = {.status = 1, .err = "tickwise_en: cannot record <dir>/duvavud.dat: Permission denied (run it as root, or through the timer)\n"}},
    };
}

// A record that cannot be one: said, and replaced by a new baseline, the clock untouched.
std::vector<E2ECase> damaged() {
    return {
        {.name = "short_file_is_a_new_baseline",
         .how = at(T0, {"10"}),
         .state = "\x01\x02\x03",
         .expect = {.status = 0, .err = DAMAGED + "shorter than 8 bytes\n" + RECORDED, .state = BASELINE, .clocks = true}},
        {.name = "infinite_carry_is_a_new_baseline",
         .how = at(T0, {"10", "--quiet"}, "es"),
         .state = state_bytes(LAST, INF),
         .expect = {.status = 0,
                    .err = "tickwise_es: duvavud.dat est\xA0 da\xA4" "ado y se sustituye por una nueva referencia: "
                           "la fracci\xA2n pendiente es infinita\n",
                    .state = BASELINE, .clocks = true}},
        // No run stores a carry of a second or more: damage, never stepped.
        {.name = "carry_of_86000_s_is_a_new_baseline",
         .how = at(T0, {"10", "--quiet"}),
         .state = state_bytes(LAST, 86000.0f),
         .expect = {.status = 0, .err = DAMAGED + "the carried delay is a second or more\n", .state = BASELINE, .clocks = true}},
        {.name = "carry_of_one_is_a_new_baseline",
         .how = at(T0, {"10", "--quiet"}),
         .state = state_bytes(LAST, 1.0f),
         .expect = {.status = 0, .err = DAMAGED + "the carried delay is a second or more\n", .state = BASELINE, .clocks = true}},
        {.name = "negative_carry",
         .how = at(T0, {"10"}),
         .state = state_bytes(LAST, -0.5f),
         .expect = {.status = 0, .err = DAMAGED + "the carried delay is negative\n" + RECORDED, .state = BASELINE, .clocks = true}},
        {.name = "nan_carry",
         .how = at(T0, {"10"}),
         .state = state_bytes(LAST, NaN),
         .expect = {.status = 0, .err = DAMAGED + "the carried delay is not a number\n" + RECORDED, .state = BASELINE, .clocks = true}},
    };
}

class Baselines : public ::testing::TestWithParam<E2ECase> {};

TEST_P(Baselines, Run) { run_and_check(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Recording, Baselines, ::testing::ValuesIn(recording()), row_name);
INSTANTIATE_TEST_SUITE_P(Damaged, Baselines, ::testing::ValuesIn(damaged()), row_name);

}  // namespace
}  // namespace tickwise::testing::e2e
