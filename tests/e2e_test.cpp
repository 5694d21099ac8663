// The built editions end to end: standard output, standard error, exit status,
// the state file's bytes and every step handed to clock_adjtime.

#include <gtest/gtest.h>

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <limits>
#include <regex>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "harness.h"
#include "report/catalog.h"

namespace tickwise::testing {
namespace {

const float NaN = std::numeric_limits<float>::quiet_NaN();
const float INF = std::numeric_limits<float>::infinity();
const std::string NONE = "<no file>";
const std::string SAME = "<as before>";

struct Expected {
    int status = 0;
    std::string out;
    std::string err;                      // exact
    std::string state = SAME;             // bytes after the run, SAME or NONE
    std::vector<std::pair<std::int64_t, long>> clock_set;  // steps: seconds, nanoseconds
};

struct E2ECase {
    const char* name;
    Invocation how;
    std::string state;  // bytes before the run, or NONE
    Expected expect;
};

// Tue Jan 16 20:00:00 1996 UTC, the present time of the report's example.
const std::int64_t NOW = utc(1996, 1, 16, 20, 0, 0);
const std::int32_t LAST = static_cast<std::int32_t>(utc(1996, 1, 15, 8, 0, 0));

// The English report up to the summary row; the calendar texts bring their own line ends.
std::string head_en(const std::string& last, const std::string& now, const std::string& difference,
                    const std::string& delay, const std::string& delayed, const std::string& total) {
    return "    *--- Tickwise clock drift corrector ---* \n\n\n"
           " Steps a slow clock forward by the seconds it has lost\n"
           "Last Update " + last + "\n"
           "Now ------- " + now + "\n"
           "Difference  " + difference + "\n"
           "Delay ----- " + delay + "\n\n"
           "Delay " + delay + " Delayed " + delayed + " Accumulated " + total + " ";
}

const std::int64_t Y2040_LAST = utc(2040, 1, 15, 8, 0, 0);
const std::int64_t Y2040_NOW = utc(2040, 1, 16, 20, 0, 0);

std::int32_t low32(std::int64_t t) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(t)); }

const std::string EXAMPLE_LAST = "Mon Jan 15 08:00:00 1996\n";
const std::string EXAMPLE_NOW = "Tue Jan 16 20:00:00 1996\n";
const std::string HEAD_EN =
    head_en(EXAMPLE_LAST, EXAMPLE_NOW, "129600.000000", "15.000000", "0.250000", "15.250000");
// The worked example's Spanish report up to the summary row.
std::string head_es(const std::string& last, const std::string& now) {
    return "    *--- Tickwise, corrector del reloj que atrasa ---* \n\n"
           " Adelanta el reloj los segundos que ha perdido\n\n"
           "\xE9ltima Actualizaci\xA2n " + last + "\n"
           "Ahora -------------- " + now + "\n"
           "Diferencia --------- 129600.000000\n"
           "Retraso ------------ 15.000000\n\n"
           "Retraso 15.000000 Retrasado 0.250000 Acumulado 15.250000 ";
}
const std::string HEAD_ES = head_es(EXAMPLE_LAST, EXAMPLE_NOW);

const std::string USAGE_EN{CATALOG_EN.usage};
const std::string USAGE_ES{CATALOG_ES.usage};

// A value for a diagnostic's %s: a text as it is, or the catalogue's text of
// an errno value or of another key.
struct Part {
    enum Kind { Text, Error, Key } kind;
    std::string text;
    int number = 0;
};
Part text(std::string s) { return {Part::Text, std::move(s)}; }
[[maybe_unused]] Part error(int e) { return {Part::Error, "", e}; }
[[maybe_unused]] Part key(DiagnosticKey k) { return {Part::Key, "", k}; }

// One diagnostic as the catalogue words it: its key's text with the values,
// then an errno value's text when error() adds one (0: none).
struct Said {
    DiagnosticKey key;
    std::vector<Part> values = {};
    int error = 0;
};

std::string error_text(const MessageCatalog& catalog, int e);

std::string fill(std::string_view format, const MessageCatalog& catalog, const std::vector<Part>& values) {
    std::string line;
    auto value = values.begin();
    for (std::size_t at; (at = format.find("%s")) != std::string_view::npos; format.remove_prefix(at + 2)) {
        line += format.substr(0, at);
        const Part& v = *value++;
        line += v.kind == Part::Text    ? v.text
                : v.kind == Part::Error ? error_text(catalog, v.number)
                                        : std::string(catalog.diagnostics[static_cast<std::size_t>(v.number)]);
    }
    return line + std::string(format);
}

std::string error_text(const MessageCatalog& catalog, int e) {
    if (catalog.errors.empty()) return std::strerror(e);
    for (const ErrorText& t : catalog.errors)
        if (t.error == e) return std::string(t.text);
    return fill(catalog.diagnostics[DIAG_UNKNOWN_ERROR], catalog, {text(std::to_string(e))});
}

// Standard error as the catalogue words it, in code page 850.
std::string said(const MessageCatalog& catalog, const std::vector<Said>& lines) {
    std::string err;
    for (const Said& s : lines) {
        err += std::string(catalog.program) + ": " + fill(catalog.diagnostics[s.key], catalog, s.values);
        if (s.error != 0) err += ": " + error_text(catalog, s.error);
        err += "\n";
    }
    return err;
}

Invocation at(std::string faketime, std::vector<std::string> args, std::string edition = "en") {
    Invocation how;
    how.edition = std::move(edition);
    how.args = std::move(args);
    how.faketime = std::move(faketime);
    return how;
}

Invocation refused(Invocation how) { return with(how, &Invocation::answer_clock, false); }
Invocation read_only(Invocation how) { return with(how, &Invocation::read_only_dir); }
Invocation synchronised(Invocation how) { return with(how, &Invocation::ntp_synchronised); }
Invocation report_unwritable(Invocation how) { return with(how, &Invocation::stdout_full); }
Invocation on_one_stream(Invocation how) { return with(how, &Invocation::one_stream); }
Invocation on_a_terminal(Invocation how) { return with(how, &Invocation::stdout_terminal); }
Invocation into_a_closed_pipe(Invocation how) { return with(how, &Invocation::stdout_closed); }

// The line of a recorded baseline; <dir> stands for the run's directory.
const std::string RECORDED = "tickwise_en: recorded a new baseline in <dir>/duvavud.dat\n";
// A dry run that may think it holds the right to set the clock.
Invocation as_if_privileged(Invocation how) { return with(how, &Invocation::claim_clock_right); }

Invocation in_zone(Invocation how, std::string tz) {
    how.tz = std::move(tz);
    return how;
}

const char* const T0 = "1996-01-16 20:00:00.12";

std::vector<E2ECase> cases() {
    const std::string example = state_bytes(LAST, 0.25f);
    const std::string after_example = state_bytes(int32_t(NOW), 0.25f);
    const std::string baseline = state_bytes(int32_t(NOW), 0.0f);
    return {
        // Recording runs: no report, one line naming the file, the clock untouched.
        {"first_run_without_argument", at(T0, {}), NONE, {0, "", RECORDED, baseline, {}}},
        {"first_run_with_argument", at(T0, {"10"}), NONE, {0, "", RECORDED, baseline, {}}},
        {"first_run_quiet", at(T0, {"10", "--quiet"}), NONE, {0, "", "", baseline, {}}},
        {"first_run_spanish", at(T0, {"10"}, "es"), NONE,
         {0, "", said(CATALOG_ES, {{DIAG_BASELINE_RECORDED, {text("<dir>/duvavud.dat")}}}), baseline, {}}},
        {"no_argument_resets", at(T0, {}), example, {0, "", RECORDED, baseline, {}}},
        {"short_file_is_a_new_baseline", at(T0, {"10"}), "\x01\x02\x03",
         {0, "", "tickwise_en: recording a new baseline over a damaged duvavud.dat: shorter than 8 bytes\n" + RECORDED,
          baseline, {}}},
        {"infinite_carry_is_a_new_baseline", at(T0, {"10", "--quiet"}, "es"), state_bytes(LAST, INF),
         {0, "", said(CATALOG_ES, {{DIAG_DAMAGED_INFINITE_CARRY}}), baseline, {}}},
        // No run stores a carry of a second or more: damage, never stepped.
        {"carry_of_86000_s_is_a_new_baseline", at(T0, {"10", "--quiet"}), state_bytes(LAST, 86000.0f),
         {0, "", "tickwise_en: recording a new baseline over a damaged duvavud.dat: the carried delay is a second or more\n",
          baseline, {}}},
        {"carry_of_one_is_a_new_baseline", at(T0, {"10", "--quiet"}), state_bytes(LAST, 1.0f),
         {0, "", "tickwise_en: recording a new baseline over a damaged duvavud.dat: the carried delay is a second or more\n",
          baseline, {}}},
        {"record_fails_in_read_only_directory", read_only(at(T0, {})), example,
         {1, "", "tickwise_en: cannot record duvavud.dat: Permission denied\n", SAME, {}}},

        // Correcting runs that are not due: the full report up to the summary row.
        {"not_due_leaves_state_bit_for_bit", at("1996-01-15 08:00:00", {"10"}), example,
         {0, head_en(EXAMPLE_LAST, EXAMPLE_LAST, "0.000000", "0.000000", "0.250000", "0.250000"),
          "", SAME, {}}},
        {"negative_rate_not_due", at(T0, {"-7"}), state_bytes(LAST, 0.5f),
         {0, head_en(EXAMPLE_LAST, EXAMPLE_NOW, "129600.000000", "-10.500000", "0.500000", "-10.000000"),
          "", SAME, {}}},

        // Due runs: saved, then the clock stepped by the whole seconds.
        {"worked_example_english", at(T0, {"10"}), example,
         {0, HEAD_EN + "\nBefore 20:0:0:12 Now 20:0:15:12 ", "", after_example, {{15, 0}}}},
        {"worked_example_spanish", at(T0, {"10"}, "es"), example,
         {0, HEAD_ES + "\nAntes 20:0:0:12 Ahora 20:0:15:12 ", "", after_example, {{15, 0}}}},
        {"longer_file_counts_eight_bytes_and_is_rewritten", at(T0, {"10"}), example + "more",
         {0, HEAD_EN + "\nBefore 20:0:0:12 Now 20:0:15:12 ", "", after_example, {{15, 0}}}},
        // Decimal rates, as measured: the nearest float, and its fraction carried.
        {"decimal_rate", at(T0, {"10.4"}), example,
         {0, head_en(EXAMPLE_LAST, EXAMPLE_NOW, "129600.000000", "15.599999", "0.250000", "15.849999") +
                 "\nBefore 20:0:0:12 Now 20:0:15:12 ",
          "", state_bytes(int32_t(NOW), std::bit_cast<float>(0x3F599990u)), {{15, 0}}}},
        {"decimal_rate_with_a_comma", at(T0, {"12,5"}), example,
         {0, head_en(EXAMPLE_LAST, EXAMPLE_NOW, "129600.000000", "18.750000", "0.250000", "19.000000") +
                 "\nBefore 20:0:0:12 Now 20:0:19:12 ",
          "", state_bytes(int32_t(NOW), 0.0f), {{19, 0}}}},
        {"half_a_second_a_day", at(T0, {"0.5"}), state_bytes(int32_t(NOW - 259200), 0.0f),
         {0, head_en("Sat Jan 13 20:00:00 1996\n", EXAMPLE_NOW, "259200.000000", "1.500000", "0.000000", "1.500000") +
                 "\nBefore 20:0:0:12 Now 20:0:1:12 ",
          "", state_bytes(int32_t(NOW), 0.5f), {{1, 0}}}},
        // 0.1 day at 10 s a day is one second; the step carries into the next day.
        {"across_midnight", at("1996-01-16 23:59:59.00", {"10"}), state_bytes(int32_t(utc(1996, 1, 16, 21, 35, 59)), 0.0f),
         {0,
          head_en("Tue Jan 16 21:35:59 1996\n", "Tue Jan 16 23:59:59 1996\n", "8640.000000", "1.000000",
                  "0.000000", "1.000000") + "\nBefore 23:59:59:0 Now 0:0:0:0 ",
          "", state_bytes(int32_t(utc(1996, 1, 16, 23, 59, 59)), 0.0f), {{1, 0}}}},
        // A leap year at 10 s a day: 3660.5 s, of which 3660 reach the clock, across the new year.
        {"year_long_stretch", at("1996-12-31 23:30:00.50", {"10"}),
         state_bytes(int32_t(utc(1995, 12, 31, 23, 30, 0)), 0.5f),
         {0,
          head_en("Sun Dec 31 23:30:00 1995\n", "Tue Dec 31 23:30:00 1996\n", "31622400.000000",
                  "3660.000000", "0.500000", "3660.500000") + "\nBefore 23:30:0:50 Now 0:31:0:50 ",
          "", state_bytes(int32_t(utc(1996, 12, 31, 23, 30, 0)), 0.5f),
          {{3660, 0}}}},
        // The clock springs forward at 02:00 CET; the step is still exactly one second.
        {"across_daylight_saving_change", in_zone(at("2026-03-29 01:59:59", {"1"}), "Europe/Madrid"),
         state_bytes(int32_t(utc(2026, 3, 28, 0, 59, 59)), 0.0f),
         {0,
          "    *--- Tickwise clock drift corrector ---* \n\n\n"
          " Steps a slow clock forward by the seconds it has lost\n"
          "Last Update Sat Mar 28 01:59:59 2026\n\n"
          "Now ------- Sun Mar 29 01:59:59 2026\n\n"
          "Difference  86400.000000\n"
          "Delay ----- 1.000000\n\n"
          "Delay 1.000000 Delayed 0.000000 Accumulated 1.000000 \n"
          "Before 1:59:59:0 Now 3:0:0:0 ",
          "", state_bytes(int32_t(utc(2026, 3, 29, 0, 59, 59)), 0.0f), {{1, 0}}}},

        // Failures: nothing recorded that did not happen, one line on standard error.
        {"refused_by_the_kernel_keeps_the_delay_owed", refused(at(T0, {"10"})), example,
         {1, HEAD_EN + "\nBefore 20:0:0:12 ", "tickwise_en: cannot set the clock: Operation not permitted\n",
          SAME, {{-1, -1}}}},
        {"refused_spanish", refused(at(T0, {"10"}, "es")), example,
         {1, HEAD_ES + "\nAntes 20:0:0:12 ", said(CATALOG_ES, {{DIAG_CANNOT_SET_CLOCK, {}, EPERM}}), SAME, {{-1, -1}}}},
        // The report is written last: the correction is done even when it cannot be.
        {"report_unwritable_after_the_step", report_unwritable(at(T0, {"10"})), example,
         {1, "", "tickwise_en: cannot write the report: No space left on device\n", after_example, {{15, 0}}}},
        {"unsaved_state_never_steps_the_clock", read_only(at(T0, {"10"})), example,
         {1, HEAD_EN, "tickwise_en: cannot save duvavud.dat: Permission denied\n", SAME, {}}},
        // Options, only as the whole first argument; none of them writes a file or sets the clock.
        {"help_english", at(T0, {"--help", "10"}), NONE, {0, USAGE_EN, "", NONE, {}}},
        {"help_after_a_word", at(T0, {"x", "--help"}), NONE, {0, USAGE_EN, "", NONE, {}}},
        {"short_help", at(T0, {"-h"}), NONE, {0, USAGE_EN, "", NONE, {}}},
        {"short_version", at(T0, {"10", "-V"}), NONE, {0, "tickwise_en " TICKWISE_VERSION "\n", "", NONE, {}}},
        // After "--" the first word is the rate: here one without digits, so nothing is ever due.
        {"double_dash_makes_dry_run_the_rate", at(T0, {"--", "--dry-run"}), example,
         {0, head_en(EXAMPLE_LAST, EXAMPLE_NOW, "129600.000000", "0.000000", "0.250000", "0.250000"),
          "tickwise_en: warning: the rate '--dry-run' has no digits and counts as 0: nothing will be corrected\n",
          SAME, {}}},
        {"rate_without_digits_warns", at(T0, {"ten"}), example,
         {0, head_en(EXAMPLE_LAST, EXAMPLE_NOW, "129600.000000", "0.000000", "0.250000", "0.250000"),
          "tickwise_en: warning: the rate 'ten' has no digits and counts as 0: nothing will be corrected\n",
          SAME, {}}},
        // On a terminal the report ends its last line; into files and pipes it does not.
        {"on_a_terminal_the_report_ends_its_line", on_a_terminal(at(T0, {"10"})), example,
         {0, HEAD_EN + "\nBefore 20:0:0:12 Now 20:0:15:12 \n", "", after_example, {{15, 0}}}},
        {"on_a_terminal_a_report_not_due_ends_its_line", on_a_terminal(at("1996-01-15 08:00:00", {"10"})), example,
         {0, head_en(EXAMPLE_LAST, EXAMPLE_LAST, "0.000000", "0.000000", "0.250000", "0.250000") + "\n", "", SAME, {}}},
        // Nobody reads the report: the correction stands, the failure is said, no SIGPIPE.
        {"report_into_a_closed_pipe", into_a_closed_pipe(at(T0, {"10"})), example,
         {1, "", "tickwise_en: cannot write the report: Broken pipe\n", after_example, {{15, 0}}}},
        {"help_spanish", at(T0, {"--help"}, "es"), example, {0, USAGE_ES, "", SAME, {}}},
        {"version", at(T0, {"--version"}), NONE, {0, "tickwise_en " TICKWISE_VERSION "\n", "", NONE, {}}},
        {"version_spanish", at(T0, {"--version"}, "es"), NONE, {0, "tickwise_es " TICKWISE_VERSION "\n", "", NONE, {}}},
        {"dry_run_due_prints_the_report_and_changes_nothing", as_if_privileged(at(T0, {"--dry-run", "10"})), example,
         {0, HEAD_EN + "\nBefore 20:0:0:12 Now 20:0:15:12 ",
          "tickwise_en: dry run: would save duvavud.dat and step the clock by 15 s\n", SAME, {}}},
        {"dry_run_spanish", as_if_privileged(at(T0, {"--dry-run", "10"}, "es")), example,
         {0, HEAD_ES + "\nAntes 20:0:0:12 Ahora 20:0:15:12 ",
          said(CATALOG_ES, {{DIAG_DRY_RUN_STEP, {text("15")}}}), SAME, {}}},
        {"dry_run_without_state_creates_none", at(T0, {"--dry-run", "10"}), NONE,
         {0, "", "tickwise_en: dry run: would record a new baseline in duvavud.dat\n", NONE, {}}},
        {"dry_run_not_due", at("1996-01-15 08:00:00", {"--dry-run", "10"}), example,
         {0, head_en(EXAMPLE_LAST, EXAMPLE_LAST, "0.000000", "0.000000", "0.250000", "0.250000"),
          "tickwise_en: dry run: nothing is due: would change nothing\n", SAME, {}}},
        {"ntp_synchronised_clock_warns_and_still_corrects", synchronised(at(T0, {"10"})), example,
         {0, HEAD_EN + "\nBefore 20:0:0:12 Now 20:0:15:12 ",
          "tickwise_en: warning: an NTP service also keeps this clock: two correctors will fight\n",
          after_example, {{15, 0}}}},
        // Both on one file, as in a terminal, the journal or with 2>&1: the report first.
        {"report_then_diagnostics_on_one_stream", on_one_stream(synchronised(at(T0, {"10"}))), example,
         {0, HEAD_EN + "\nBefore 20:0:0:12 Now 20:0:15:12 "
                       "tickwise_en: warning: an NTP service also keeps this clock: two correctors will fight\n",
          "", after_example, {{15, 0}}}},
        {"ntp_synchronised_not_due_says_nothing", synchronised(at("1996-01-15 08:00:00", {"10"})), example,
         {0, head_en(EXAMPLE_LAST, EXAMPLE_LAST, "0.000000", "0.000000", "0.250000", "0.250000"), "", SAME, {}}},

        // Past 2038 the file keeps its 32-bit field: the low bits of the time,
        // read back as the moment nearest to the present.
        {"worked_example_in_2040", at("2040-01-16 20:00:00.12", {"10"}), state_bytes(low32(Y2040_LAST), 0.25f),
         {0, head_en("Sun Jan 15 08:00:00 2040\n", "Mon Jan 16 20:00:00 2040\n", "129600.000000", "15.000000",
                     "0.250000", "15.250000") + "\nBefore 20:0:0:12 Now 20:0:15:12 ",
          "", state_bytes(low32(Y2040_NOW), 0.25f), {{15, 0}}}},
        {"worked_example_in_2040_spanish", at("2040-01-16 20:00:00.12", {"10"}, "es"), state_bytes(low32(Y2040_LAST), 0.25f),
         {0, head_es("Sun Jan 15 08:00:00 2040\n", "Mon Jan 16 20:00:00 2040\n") + "\nAntes 20:0:0:12 Ahora 20:0:15:12 ",
          "", state_bytes(low32(Y2040_NOW), 0.25f), {{15, 0}}}},
        {"stretch_across_2038_01_19", at("2038-01-19 15:00:00", {"10"}), state_bytes(low32(utc(2038, 1, 18, 15, 0, 0)), 0.0f),
         {0, head_en("Mon Jan 18 15:00:00 2038\n", "Tue Jan 19 15:00:00 2038\n", "86400.000000", "10.000000",
                     "0.000000", "10.000000") + "\nBefore 15:0:0:0 Now 15:0:10:0 ",
          "", state_bytes(low32(utc(2038, 1, 19, 15, 0, 0)), 0.0f), {{10, 0}}}},
        {"recording_in_2040", at("2040-01-16 20:00:00", {}), NONE, {0, "", RECORDED, state_bytes(low32(Y2040_NOW), 0.0f), {}}},
        // 3287 days at 1 s a day: 54 min 47 s.
        {"file_from_2017_read_in_2026", at("2026-12-23 08:00:00", {"1"}), state_bytes(low32(utc(2017, 12, 23, 8, 0, 0)), 0.25f),
         {0, head_en("Sat Dec 23 08:00:00 2017\n", "Wed Dec 23 08:00:00 2026\n", "283996800.000000", "3287.000000", "0.250000",
                     "3287.250000") + "\nBefore 8:0:0:0 Now 8:54:47:0 ",
          "", state_bytes(low32(utc(2026, 12, 23, 8, 0, 0)), 0.25f), {{3287, 0}}}},
        // The clock was set back by hand after the last correction.
        {"last_update_a_few_seconds_ahead", at(T0, {"10"}), state_bytes(int32_t(NOW + 5), 0.25f),
         {0, head_en("Tue Jan 16 20:00:05 1996\n", EXAMPLE_NOW, "-5.000000", "-0.000579", "0.250000", "0.249421"),
          "", SAME, {}}},
    };
}

void PrintTo(const E2ECase& k, std::ostream* os) { *os << k.name; }

// The state file after a run: its bytes, or NONE for no file.
void expect_state(const Scratch& dir, const std::string& expected) {
    if (expected == NONE) {
        EXPECT_FALSE(dir.exists("duvavud.dat"));
    } else {
        EXPECT_EQ(dir.read("duvavud.dat"), expected);
    }
}

class EndToEnd : public ::testing::TestWithParam<E2ECase> {};

TEST_P(EndToEnd, Run) {
    const E2ECase& k = GetParam();
    Scratch dir;
    if (k.state != NONE) dir.write("duvavud.dat", k.state);
    if (k.how.read_only_dir) std::filesystem::permissions(dir.path(), std::filesystem::perms(0555));
    // A dry run changes nothing, not even what an interrupted save left behind.
    const bool dry_run = !k.how.args.empty() && k.how.args[0] == "--dry-run";
    if (dry_run) dir.write("duvavud.dat.new", "half");
    const std::string before = dir.snapshot();

    const Outcome o = run_tool(dir.path(), k.how);

    EXPECT_EQ(o.status, k.expect.status);
    EXPECT_EQ(o.out, k.expect.out);
    std::string err = k.expect.err;
    if (const std::size_t at = err.find("<dir>"); at != std::string::npos) err.replace(at, 5, dir.path().string());
    EXPECT_EQ(o.err, err);
    const std::string expected_state = k.expect.state == SAME ? k.state : k.expect.state;
    expect_state(dir, expected_state);
    if (dry_run) {
        EXPECT_EQ(dir.snapshot(), before);
    } else {
        EXPECT_EQ(dir.names(), expected_state == NONE ? std::vector<std::string>{}
                                                       : std::vector<std::string>{"duvavud.dat"})
            << "stray files";
    }
    ASSERT_EQ(o.clock_calls.size(), k.expect.clock_set.size()) << o.trace;
    for (std::size_t i = 0; i < o.clock_calls.size(); ++i) {
        EXPECT_EQ(o.clock_calls[i].seconds, k.expect.clock_set[i].first);
        EXPECT_EQ(o.clock_calls[i].nanoseconds, k.expect.clock_set[i].second);
        EXPECT_EQ(o.clock_calls[i].result, k.how.answer_clock ? "0 (TIME_OK) (INJECTED)" : "-1 EPERM (Operation not permitted)");
    }
}

INSTANTIATE_TEST_SUITE_P(Table, EndToEnd, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// What no clock could mean, and a command line it cannot read, refused
// loudly with nothing changed; a damaged carry starts a new baseline.
struct RefusalCase {
    const char* name;
    Invocation how;
    std::string state;  // bytes before the run, or NONE
    int status;
    std::string err;    // a fragment standard error must hold
    std::string state_after = SAME;  // SAME, NONE or the bytes
    int clock_calls = 0;
    bool report = false;  // standard output holds a report
};

std::vector<RefusalCase> refusal_cases() {
    const std::string day_old = state_bytes(int32_t(NOW - 86400), 0.0f);
    const std::string baseline = state_bytes(int32_t(NOW), 0.0f);
    const std::string range = "tickwise_en: rate out of range: ";
    const std::string try_help = "Try 'tickwise_en --help' for more information.\n";
    const std::string why = " (a clock cannot lose or gain a day a day or more)\n" + try_help;
    const std::string long_rate = "9" + std::string(3000, '0');
    const std::string go_on = ": check the clock; a run without a rate records a new baseline\n";
    const std::string ahead = ", more than a day ahead of the clock's ";
    const std::string before = ", more than ten years (3652.425 days) before the clock's ";
    const std::string damaged = "tickwise_en: recording a new baseline over a damaged duvavud.dat: the carried delay is ";
    const char* const Y2026 = "2026-12-23 08:00:00";
    return {
        // The rate: a key held too long, more than a day a day, either sign.
        {"rate_past_32_bits", at(T0, {"99999999999999999999"}), day_old, 2, range + "99999999999999999999" + why},
        {"rate_that_wrapped_to_ten", at(T0, {"4294967306"}), day_old, 2, range + "4294967306" + why},
        {"rate_of_a_day_a_day", at(T0, {"86400"}), day_old, 2, range + "86400" + why},
        {"rate_of_a_million", at(T0, {"1000000"}), day_old, 2, range + "1000000" + why},
        {"gain_of_a_day_a_day", at(T0, {"-86400.5"}), day_old, 2, range + "-86400.5" + why},
        {"rate_refused_before_a_first_run", at(T0, {"1000000"}), NONE, 2, range + "1000000" + why, NONE},
        {"rate_refused_in_a_dry_run", at(T0, {"--dry-run", "1000000"}), day_old, 2, range + "1000000" + why},
        // A day a day as single precision reads it.
        {"rate_that_is_a_day_as_a_float", at(T0, {"86399.999"}), day_old, 2, range + "86399.999" + why},
        // An argument of any length is echoed cut short: the line never overruns.
        {"rate_of_3001_digits", at(T0, {long_rate}), day_old, 2, range + long_rate.substr(0, 64) + "..." + why},
        // 60 s at 86399.9921875 s a day owe 59.9999946 s.
        {"just_under_a_day_a_day_is_a_rate", at(T0, {"86399.99"}), state_bytes(int32_t(NOW - 60), 0.0f), 0, "",
         state_bytes(int32_t(NOW), std::bit_cast<float>(0x3F7FFFC0u)), 1, true},
        // A negative rate is never applied, even with the clock behind the record.
        {"negative_rate_with_record_a_day_ahead", at(T0, {"-10"}), state_bytes(int32_t(NOW + 86400), 0.0f), 0, "", SAME, 0, true},
        {"record_more_than_a_day_ahead", at(Y2026, {"10"}), state_bytes(low32(utc(2036, 1, 2, 10, 0, 0)), 0.0f), 1,
         "tickwise_en: will not correct from duvavud.dat of 2036-01-02 10:00:00" + ahead + "2026-12-23 08:00:00" + go_on},
        {"clock_of_a_dead_battery", at("2000-01-01 00:00:05", {"-10"}), state_bytes(low32(utc(2026, 12, 22, 8, 0, 0)), 0.0f), 1,
         "tickwise_en: will not correct from duvavud.dat of 2026-12-22 08:00:00" + ahead + "2000-01-01 00:00:05" + go_on},
        {"baseline_recorded_in_1970", at(Y2026, {"10"}), state_bytes(5, 0.0f), 1,
         "tickwise_en: will not correct from duvavud.dat of 1970-01-01 00:00:05" + before + "2026-12-23 08:00:00" + go_on},
        {"baseline_recorded_in_2000", at(Y2026, {"1"}), state_bytes(low32(utc(2000, 1, 1, 0, 0, 0)), 0.0f), 1,
         "tickwise_en: will not correct from duvavud.dat of 2000-01-01 00:00:00" + before + "2026-12-23 08:00:00" + go_on},
        {"record_time_in_local_time", in_zone(at(Y2026, {"10"}), "Europe/Madrid"), state_bytes(5, 0.0f), 1,
         "of 1970-01-01 01:00:05" + before + "2026-12-23 08:00:00" + go_on},
        // One step of more than a day: 100 days at 1000 s a day.
        {"step_of_more_than_a_day", at(T0, {"1000"}), state_bytes(int32_t(NOW - 100 * 86400), 0.0f), 1,
         "tickwise_en: will not step the clock by 100000 s, more than a day, owed over 8640000 s at 1000 s a day" + go_on},
        {"step_of_more_than_a_day_in_a_dry_run", as_if_privileged(at(T0, {"--dry-run", "1000.5"})),
         state_bytes(int32_t(NOW - 100 * 86400), 0.0f), 1,
         "tickwise_en: will not step the clock by 100050 s, more than a day, owed over 8640000 s at 1000.5 s a day" + go_on +
         "tickwise_en: dry run: a real run would stop there; nothing was changed\n"},
        // A carry that is no delay: the record is damaged.
        {"negative_carry", at(T0, {"10"}), state_bytes(LAST, -0.5f), 0, damaged + "negative\n", baseline},
        {"nan_carry", at(T0, {"10"}), state_bytes(LAST, NaN), 0, damaged + "not a number\n", baseline},
        // Options wherever they stand; an unknown one is a usage error.
        {"dry_run_after_the_rate", as_if_privileged(at(T0, {"10", "--dry-run"})), state_bytes(LAST, 0.25f), 0,
         "tickwise_en: dry run: would save duvavud.dat and step the clock by 15 s\n", SAME, 0, true},
        {"unknown_option", at(T0, {"10", "--dryrun"}), state_bytes(LAST, 0.25f), 2,
         "tickwise_en: unrecognised option '--dryrun'\n" + try_help},
        {"unknown_short_option", at(T0, {"-x", "10"}), state_bytes(LAST, 0.25f), 2,
         "tickwise_en: unrecognised option '-x'\n" + try_help},
        {"unknown_option_of_3000_bytes", at(T0, {"--" + std::string(2998, 'x')}), state_bytes(LAST, 0.25f), 2,
         "tickwise_en: unrecognised option '--" + std::string(62, 'x') + "...'\n" + try_help},
    };
}

void PrintTo(const RefusalCase& k, std::ostream* os) { *os << k.name; }

class Refusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refusal, ChangesNothingAndSaysWhy) {
    const RefusalCase& k = GetParam();
    Scratch dir;
    if (k.state != NONE) dir.write("duvavud.dat", k.state);

    const Outcome o = run_tool(dir.path(), k.how);

    EXPECT_EQ(o.status, k.status);
    if (k.err.empty()) {
        EXPECT_EQ(o.err, "");
    } else {
        EXPECT_NE(o.err.find(k.err), std::string::npos) << o.err;
    }
    EXPECT_EQ(!o.out.empty(), k.report) << o.out;
    expect_state(dir, k.state_after == SAME ? k.state : k.state_after);
    EXPECT_EQ(static_cast<int>(o.clock_calls.size()), k.clock_calls) << o.trace;
}

INSTANTIATE_TEST_SUITE_P(Table, Refusal, ::testing::ValuesIn(refusal_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The hardware clock, end to end: what a run would write and in which time,
// how long it sleeps before the write, and what it does when the device is
// missing, cannot be opened or refuses the write. A file of the test's stands
// for /dev/rtc, and another for /etc/adjtime; the host's are never reached.
struct HardwareClockCase {
    const char* name;
    const char* tz;
    const char* faketime;
    std::int64_t last_update;  // 1.5 days before the present: a 15 s step at 10 s a day
    const char* adjtime;       // nullptr: no /etc/adjtime
    bool dry_run;
    bool answer_ioctl;         // strace answers the RTC's ioctl; else a plain file refuses it
    int status;
    std::string err;
    int open_error = 0;               // every open of /dev/rtc* fails with it
    const char* written = nullptr;    // the sleep before the write and the time written, when checked
};

// The sleeps and the RTC writes in a trace, one a line: "slept 380000000 ns",
// "wrote 1996-01-16 20:00:00".
std::string sleeps_and_writes(const std::string& trace) {
    static const std::regex sleep(R"(clock_nanosleep\(CLOCK_\w+, 0, \{tv_sec=(\d+), tv_nsec=(\d+)\})");
    static const std::regex write(
        R"(RTC_SET_TIME, \{tm_sec=(\d+), tm_min=(\d+), tm_hour=(\d+), tm_mday=(\d+), tm_mon=(\d+), tm_year=(\d+),)");
    std::string seen;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        char text[64];
        if (std::regex_search(line, m, sleep)) {
            std::snprintf(text, sizeof text, "slept %lld ns\n", std::stoll(m[1]) * 1'000'000'000 + std::stoll(m[2]));
        } else if (std::regex_search(line, m, write)) {
            std::snprintf(text, sizeof text, "wrote %04d-%02d-%02d %02d:%02d:%02d\n", std::stoi(m[6]) + 1900,
                          std::stoi(m[5]) + 1, std::stoi(m[4]), std::stoi(m[3]), std::stoi(m[2]), std::stoi(m[1]));
        } else {
            continue;
        }
        seen += text;
    }
    return seen;
}

const char* const LOCAL = "0.0 0 0.0\n0\nLOCAL\n";

std::vector<HardwareClockCase> hardware_clock_cases() {
    const std::string steps_15 = "tickwise_en: dry run: would save duvavud.dat and step the clock by 15 s\n";
    const std::int64_t day_and_a_half = 129600;
    return {
        {"utc", "UTC", T0, NOW - day_and_a_half, nullptr, true, false, 0,
         steps_15 + "tickwise_en: dry run: would set the hardware clock /dev/rtc to 1996-01-16 20:00:15 UTC\n"},
        {"utc_said_so", "America/New_York", "1996-01-16 15:00:00.12", NOW - day_and_a_half, "0.0 0 0.0\n0\nUTC\n", true,
         false, 0, steps_15 + "tickwise_en: dry run: would set the hardware clock /dev/rtc to 1996-01-16 20:00:15 UTC\n"},
        {"local", "America/New_York", "1996-01-16 15:00:00.12", NOW - day_and_a_half, LOCAL, true, false, 0,
         steps_15 + "tickwise_en: dry run: would set the hardware clock /dev/rtc to 1996-01-16 15:00:15 local time\n"},
        {"local_across_midnight", "Europe/Madrid", "1996-01-16 23:59:50", utc(1996, 1, 16, 22, 59, 50) - day_and_a_half,
         LOCAL, true, false, 0,
         steps_15 + "tickwise_en: dry run: would set the hardware clock /dev/rtc to 1996-01-17 00:00:05 local time\n"},
        // 02:00 CET springs to 03:00 CEST: the second after 01:59:59 is 03:00:00.
        {"local_into_summer_time", "Europe/Madrid", "2026-03-29 01:59:45", utc(2026, 3, 29, 0, 59, 45) - day_and_a_half,
         LOCAL, true, false, 0,
         steps_15 + "tickwise_en: dry run: would set the hardware clock /dev/rtc to 2026-03-29 03:00:00 local time\n"},
        // The stand-in is no character device, so it is taken for rtc_cmos, which counts
        // on 0.5 s after a write. The faked clock stands still through the injected step.
        {"written", "UTC", T0, NOW - day_and_a_half, nullptr, false, true, 0, "", 0,
         "slept 380000000 ns\nwrote 1996-01-16 20:00:00\n"},
        {"written_from_the_whole_second", "UTC", "1996-01-16 20:00:00.00", NOW - day_and_a_half, nullptr, false, true, 0,
         "", 0, "slept 500000000 ns\nwrote 1996-01-16 20:00:00\n"},
        {"written_for_the_next_second", "UTC", "1996-01-16 20:00:00.75", NOW - day_and_a_half, nullptr, false, true, 0,
         "", 0, "slept 750000000 ns\nwrote 1996-01-16 20:00:01\n"},
        {"written_from_the_last_hundredth", "UTC", "1996-01-16 20:00:00.99", NOW - day_and_a_half, nullptr, false, true,
         0, "", 0, "slept 510000000 ns\nwrote 1996-01-16 20:00:01\n"},
        // No RTC (no node, no driver, no device behind the node): nothing more is said.
        {"no_node", "UTC", T0, NOW - day_and_a_half, nullptr, false, true, 0, "", ENOENT},
        {"no_driver", "UTC", T0, NOW - day_and_a_half, nullptr, false, true, 0, "", ENODEV},
        {"no_device", "UTC", T0, NOW - day_and_a_half, nullptr, false, true, 0, "", ENXIO},
        // An RTC that is there but cannot be opened: the step would be lost at the next power-off.
        {"open_denied", "UTC", T0, NOW - day_and_a_half, nullptr, false, true, 1,
         "tickwise_en: cannot open the hardware clock /dev/rtc: Permission denied "
         "(the correction will not survive a power-off)\n", EACCES},
        {"open_not_permitted", "UTC", T0, NOW - day_and_a_half, nullptr, false, true, 1,
         "tickwise_en: cannot open the hardware clock /dev/rtc: Operation not permitted "
         "(the correction will not survive a power-off)\n", EPERM},
        // The dry run meets the same refusal, after the save and the step it would make.
        {"dry_run_open_denied", "UTC", T0, NOW - day_and_a_half, nullptr, true, true, 1,
         "tickwise_en: cannot open the hardware clock /dev/rtc: Permission denied "
         "(the correction will not survive a power-off)\n"
         "tickwise_en: dry run: a real run would save duvavud.dat and step the clock by 15 s, then stop there; "
         "nothing was changed\n", EACCES},
        {"open_fails", "UTC", T0, NOW - day_and_a_half, nullptr, false, true, 1,
         "tickwise_en: cannot open the hardware clock /dev/rtc: Input/output error "
         "(the correction will not survive a power-off)\n", EIO},
        // The step and the record stay: they are right.
        {"refused", "UTC", T0, NOW - day_and_a_half, nullptr, false, false, 1,
         "tickwise_en: cannot set the hardware clock /dev/rtc: Inappropriate ioctl for device "
         "(the correction will not survive a power-off)\n"},
    };
}

void PrintTo(const HardwareClockCase& k, std::ostream* os) { *os << k.name; }

class HardwareClock : public ::testing::TestWithParam<HardwareClockCase> {};

TEST_P(HardwareClock, IsSetAfterTheStepInItsOwnTime) {
    const HardwareClockCase& k = GetParam();
    Scratch dir, device;
    const std::string before = state_bytes(static_cast<std::int32_t>(k.last_update), 0.25f);
    dir.write("duvavud.dat", before);
    device.write("rtc", "");
    if (k.adjtime != nullptr) device.write("adjtime", k.adjtime);
    Invocation how = in_zone(at(k.faketime, k.dry_run ? std::vector<std::string>{"--dry-run", "10"}
                                                      : std::vector<std::string>{"10"}),
                             k.tz);
    how.claim_clock_right = k.dry_run;
    how.rtc = (device.path() / "rtc").string();
    how.adjtime = (device.path() / "adjtime").string();
    how.rtc_open_error = k.open_error;
    // The sleep before the write is traced, and answered at once.
    how.traced = "clock_adjtime,ioctl,clock_nanosleep";
    how.strace_options = {"-e", "inject=clock_nanosleep:retval=0"};
    if (k.answer_ioctl) how.strace_options.insert(how.strace_options.end(), {"-e", "inject=ioctl:retval=0"});

    const Outcome o = run_tool(dir.path(), how);

    EXPECT_EQ(o.status, k.status);
    EXPECT_EQ(o.err, k.err);
    EXPECT_EQ(steps(o), k.dry_run ? 0 : 1) << o.trace;
    EXPECT_EQ(dir.read("duvavud.dat") == before, k.dry_run) << "saved only by a real run";
    const bool set = o.trace.find(", RTC_SET_TIME, {tm_sec=") != std::string::npos;
    EXPECT_EQ(set, !k.dry_run && k.open_error == 0) << o.trace;
    if (k.written != nullptr) {
        EXPECT_EQ(sleeps_and_writes(o.trace), k.written) << o.trace;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, HardwareClock, ::testing::ValuesIn(hardware_clock_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tickwise::testing
