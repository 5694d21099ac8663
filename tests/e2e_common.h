// What the end-to-end tables share: the worked example's times and report,
// the invocations, and one run of an edition checked against a row.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/clocks_file.h"
#include "harness.h"
#include "report/catalog.h"

namespace tickwise::testing::e2e {

inline const float NaN = std::numeric_limits<float>::quiet_NaN();
inline const float INF = std::numeric_limits<float>::infinity();
inline const std::string NONE = "<no file>";
inline const std::string SAME = "<as before>";

// Tue Jan 16 20:00:00 1996 UTC, the present time of the report's example;
// the last update 36 hours before.
inline const char* const T0 = "1996-01-16 20:00:00.12";
inline const std::int64_t NOW = utc(1996, 1, 16, 20, 0, 0);
inline const std::int32_t LAST = static_cast<std::int32_t>(utc(1996, 1, 15, 8, 0, 0));

// The 32 bits the state file keeps of a time.
inline std::int32_t low32(std::int64_t t) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(t)); }

// The English report up to the summary row; the calendar texts bring their own line ends.
inline std::string head_en(const std::string& last, const std::string& now, const std::string& difference,
                           const std::string& delay, const std::string& delayed, const std::string& total) {
    return "    *--- Tickwise clock drift corrector ---* \n\n\n"
           " Steps a slow clock forward by the seconds it has lost\n"
           "Last Update " + last + "\n"
           "Now ------- " + now + "\n"
           "Difference  " + difference + "\n"
           "Delay ----- " + delay + "\n\n"
           "Delay " + delay + " Delayed " + delayed + " Accumulated " + total + " ";
}

inline const std::string EXAMPLE_LAST = "Mon Jan 15 08:00:00 1996\n";
inline const std::string EXAMPLE_NOW = "Tue Jan 16 20:00:00 1996\n";
inline const std::string HEAD_EN =
    head_en(EXAMPLE_LAST, EXAMPLE_NOW, "129600.000000", "15.000000", "0.250000", "15.250000");

// The worked example's Spanish report up to the summary row, in code page 850.
inline std::string head_es(const std::string& last, const std::string& now) {
    return "    *--- Tickwise, corrector del reloj que atrasa ---* \n\n"
           " Adelanta el reloj los segundos que ha perdido\n\n"
           "\xE9ltima Actualizaci\xA2n " + last + "\n"
           "Ahora -------------- " + now + "\n"
           "Diferencia --------- 129600.000000\n"
           "Retraso ------------ 15.000000\n\n"
           "Retraso 15.000000 Retrasado 0.250000 Acumulado 15.250000 ";
}
inline const std::string HEAD_ES = head_es(EXAMPLE_LAST, EXAMPLE_NOW);

inline const std::string USAGE_EN{CATALOG_EN.usage};
inline const std::string USAGE_ES{CATALOG_ES.usage};

// The line of a recorded baseline; <dir> stands for the run's directory.
inline const std::string RECORDED = "tickwise_en: recorded a new baseline in <dir>/duvavud.dat\n";

inline Invocation at(std::string faketime, std::vector<std::string> args, std::string edition = "en") {
    Invocation how;
    how.edition = std::move(edition);
    how.args = std::move(args);
    how.faketime = std::move(faketime);
    return how;
}

inline Invocation in_zone(Invocation how, std::string tz) {
    how.tz = std::move(tz);
    return how;
}

inline Invocation refused(Invocation how) { return with(how, &Invocation::answer_clock, false); }
inline Invocation read_only(Invocation how) { return with(how, &Invocation::read_only_dir); }
inline Invocation synchronised(Invocation how) { return with(how, &Invocation::ntp_synchronised); }
inline Invocation report_unwritable(Invocation how) { return with(how, &Invocation::stdout_full); }
inline Invocation on_one_stream(Invocation how) { return with(how, &Invocation::one_stream); }
inline Invocation on_a_terminal(Invocation how) { return with(how, &Invocation::stdout_terminal); }
inline Invocation into_a_closed_pipe(Invocation how) { return with(how, &Invocation::stdout_closed); }
// A dry run that may think it holds the right to set the clock.
inline Invocation as_if_privileged(Invocation how) { return with(how, &Invocation::claim_clock_right); }

// One clock_adjtime call: the step, or -1 -1 when the kernel refused it
// (strace shows no value then).
struct Step {
    std::int64_t seconds = 0;
    long nanoseconds = 0;
};

struct Expected {
    int status = 0;
    std::string out = {};               // exact
    std::string err = {};               // exact; each <dir> stands for the run's directory
    std::string state = SAME;           // bytes after the run, SAME or NONE
    std::vector<Step> clock_calls = {};  // in order; none: the clock is never called
    // duvavud.clocks left beside duvavud.dat, as every correcting run keeps it
    // where the boot id is read; it holds this machine's boot, so only its
    // pairing with duvavud.dat is checked.
    bool clocks = false;
};

// One run of an edition, with a state file or none, and everything it must leave.
struct E2ECase {
    const char* name = nullptr;
    Invocation how = {};
    std::string state = NONE;  // bytes before the run, or NONE
    Expected expect = {};
};

inline void PrintTo(const E2ECase& k, std::ostream* os) { *os << k.name; }

inline std::string row_name(const ::testing::TestParamInfo<E2ECase>& info) { return info.param.name; }

// The state file after a run: its bytes, or NONE for no file.
inline void expect_state(const Scratch& dir, const std::string& expected) {
    if (expected == NONE) {
        EXPECT_FALSE(dir.exists("duvavud.dat"));
    } else {
        EXPECT_EQ(dir.read("duvavud.dat"), expected);
    }
}

// Runs the row in a scratch directory and checks standard output and error,
// the exit status, the state file, that nothing else is left (a dry run
// leaves the directory exactly as it found it) and every clock call.
inline void run_and_check(const E2ECase& k) {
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
    for (std::size_t at; (at = err.find("<dir>")) != std::string::npos;) err.replace(at, 5, dir.path().string());
    EXPECT_EQ(o.err, err);
    const std::string expected_state = k.expect.state == SAME ? k.state : k.expect.state;
    expect_state(dir, expected_state);
    if (dry_run) {
        EXPECT_EQ(dir.snapshot(), before);
    } else {
        std::vector<std::string> names;
        if (k.expect.clocks) names.push_back("duvavud.clocks");
        if (expected_state != NONE) names.push_back("duvavud.dat");
        EXPECT_EQ(dir.names(), names) << "stray files";
    }
    if (k.expect.clocks && !dry_run && dir.exists("duvavud.clocks")) {
        const std::string side = dir.read("duvavud.clocks");
        const ClocksLoad load = judge_clocks(reinterpret_cast<const unsigned char*>(side.data()), side.size());
        ASSERT_EQ(load.status, FileStatus::Ok);
        EXPECT_EQ(std::string(load.record.paired.begin(), load.record.paired.end()), dir.read("duvavud.dat"))
            << "duvavud.clocks belongs with the duvavud.dat left";
    }
    ASSERT_EQ(o.clock_calls.size(), k.expect.clock_calls.size()) << o.trace;
    for (std::size_t i = 0; i < o.clock_calls.size(); ++i) {
        EXPECT_EQ(o.clock_calls[i].seconds, k.expect.clock_calls[i].seconds);
        EXPECT_EQ(o.clock_calls[i].nanoseconds, k.expect.clock_calls[i].nanoseconds);
        EXPECT_EQ(o.clock_calls[i].result,
                  k.how.answer_clock ? "0 (TIME_OK) (INJECTED)" : "-1 EPERM (Operation not permitted)");
    }
}

}  // namespace tickwise::testing::e2e
