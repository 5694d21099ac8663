// Readings of a trusted clock end to end: kept in duvavud.readings beside an
// untouched duvavud.dat, a correcting run's step added to their total, the
// rate and the timer to use printed in both editions, what is refused, and
// starting over. The clocks are frozen by the test shims; the step is
// answered by strace.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/readings_file.h"
#include "harness.h"

namespace tickwise::testing {
namespace {

const char* const BOOT = "01020300-0000-0000-0000-0000000000aa\n";
const std::int64_t DAY = 86400;

class Readings : public ::testing::Test {
protected:
    void SetUp() override {
        stand_in_.write("boot_id", BOOT);
        stand_in_.write("other_boot_id", "09090900-0000-0000-0000-0000000000bb\n");
        std::filesystem::create_directory(timers());
    }

    // The stand-in for systemd's timers.target.wants: none enabled unless a test enables one.
    std::filesystem::path timers() const { return stand_in_.path() / "timers.target.wants"; }

    // A run at `now` (UTC), `monotonic` seconds into the boot, CLOCK_BOOTTIME
    // the same unless `boottime` (seconds) says otherwise.
    Invocation at(const char* now, std::int64_t monotonic, std::vector<std::string> args, std::string edition = "en",
                  std::int64_t boottime = -1) const {
        Invocation how;
        how.edition = std::move(edition);
        how.args = std::move(args);
        how.faketime = now;
        how.boot_id = (stand_in_.path() / "boot_id").string();
        how.monotonic = std::to_string(monotonic);
        how.boottime = std::to_string(boottime < 0 ? monotonic : boottime);
        how.timers = timers().string();
        return how;
    }
    Outcome run(const Invocation& how) { return run_tool(dir_.path(), how); }
    Outcome run(const char* now, std::int64_t monotonic, std::vector<std::string> args, std::string edition = "en") {
        return run(at(now, monotonic, std::move(args), std::move(edition)));
    }

    // duvavud.readings as the runs left it.
    ReadingsRecord readings() const {
        const std::string bytes = dir_.read("duvavud.readings");
        const ReadingsLoad load = judge_readings(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        EXPECT_EQ(load.status, FileStatus::Ok);
        return load.record;
    }

    Scratch dir_, stand_in_;
};

// The README's example: 37 s lost in 3.5 days, 10 of them stepped by a
// correcting run in between, is 10.57 s a day.
TEST_F(Readings, GiveTheRateWithTheStepsAddedBack) {
    const std::string baseline = state_bytes(static_cast<std::int32_t>(utc(2026, 12, 20, 12, 0, 0)), 0.0f);
    dir_.write("duvavud.dat", baseline);

    Outcome o = run("2026-12-20 12:00:00", 1000, {"--reading", "2026-12-20 12:00:00"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "reading 1: the clock is 0.0 s behind (+-0.3 s)\n"
                     "no rate yet: the readings span less than a day; read again after 2026-12-21 12:00:00\n");
    EXPECT_EQ(o.err, "tickwise_en: kept the first reading in " + dir_.path().string() + "/duvavud.readings\n");
    EXPECT_EQ(dir_.read("duvavud.dat"), baseline) << "a reading leaves duvavud.dat alone";
    EXPECT_EQ(o.clock_calls.size(), 0u) << "a reading sets no clock";
    ASSERT_TRUE(dir_.exists("duvavud.readings"));

    // Two days at 5 s a day: a step of 10 s, counted in the readings' total.
    o = run("2026-12-22 12:00:00", 1000 + 2 * DAY, {"5"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(steps(o), 1);
    ASSERT_EQ(o.clock_calls.size(), 1u);
    EXPECT_EQ(o.clock_calls[0].seconds, 10);

    // 3.5 days after the first, 27 s behind by eye; the clock ran 10 s less than it shows.
    // The rate's +- holds s wander to a month past the latest reading (RATE_WANDER).
    o = run("2026-12-24 00:00:00", 1000 + 302400 - 10, {"--behind", "27"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "reading 2: the clock is 27.0 s behind (+-1.0 s)\n"
                     "since reading 1, 3.5 days before: lost 37.0 s, 10.0 s of it stepped by tickwise\n"
                     "rate: 10.57 s a day (+-0.69)\n"
                     "to use it: systemctl enable --now tickwise@10.57.timer\n");

    // The Spanish edition writes its numbers with a comma and names its own timer.
    o = run("2026-12-24 00:00:00", 1000 + 302400 - 10, {"--readings"}, "es");
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "lecturas de " + dir_.path().string() + "/duvavud.readings:\n"
                     "lectura 1: 2026-12-20 12:00:00, 0,0 s de retraso (\xF1" "0,3 s), residuo 0,00 s\n"
                     "lectura 2: 2026-12-24 00:00:00, 27,0 s de retraso (\xF1" "1,0 s), residuo 0,00 s\n"
                     "ritmo: 10,57 s al d\xA1" "a (\xF1" "0,69)\n"
                     "pr\xA2xima lectura despu\x82s del 2026-12-25 10:48:19, cuando el reloj pueda ir desviado "
                     "un segundo\n"
                     "para usarlo: systemctl enable --now tickwise-es@10.57.timer\n");

    o = run("2026-12-24 00:00:00", 1000 + 302400 - 10, {"--forget-readings"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "tickwise_en: forgot 2 readings: removed " + dir_.path().string() + "/duvavud.readings\n");
    EXPECT_FALSE(dir_.exists("duvavud.readings"));
    o = run("2026-12-24 00:00:00", 1000 + 302400 - 10, {"--forget-readings"});
    EXPECT_EQ(o.err, "tickwise_en: no readings to forget\n");
}

// The offset a reading finds is owed at the next correcting run, once, when
// another reading agrees with it: alone, nothing tells a slip from the clock.
TEST_F(Readings, AReadingAlsoCorrectsOnceAnotherAgrees) {
    dir_.write("duvavud.dat", state_bytes(static_cast<std::int32_t>(utc(2026, 12, 20, 12, 0, 0)), 0.0f));
    Outcome o = run("2026-12-21 12:00:00", 1000, {"--reading", "2026-12-21 12:00:30"});
    ASSERT_EQ(o.status, 0) << o.err;
    // A day at 5 s a day owes 5 s; the reading alone, found 30 s behind, is not owed.
    o = run("2026-12-21 12:00:00", 1001, {"5"});
    EXPECT_EQ(o.status, 0) << o.err;
    ASSERT_EQ(o.clock_calls.size(), 1u);
    EXPECT_EQ(o.clock_calls[0].seconds, 5);
    // A minute later the clock is 25 s behind, as the first said with the 5 s
    // stepped since: the two agree, and the 25 s is owed. (Each step moves
    // the clock against the monotonic clock.)
    o = run("2026-12-21 12:01:00", 1055, {"--reading", "2026-12-21 12:01:25"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out.find("not made up"), std::string::npos) << o.out;
    o = run("2026-12-21 12:02:00", 1115, {"5"});
    EXPECT_EQ(o.status, 0) << o.err;
    ASSERT_EQ(o.clock_calls.size(), 1u);
    EXPECT_EQ(o.clock_calls[0].seconds, 25);
    // Owed once: the next day owes its 5 s only.
    o = run("2026-12-22 12:02:00", 1090 + DAY, {"5"});
    ASSERT_EQ(o.clock_calls.size(), 1u);
    EXPECT_EQ(o.clock_calls[0].seconds, 5);
}

// A first reading typed 30 s late: alone it is not made up; the next, right,
// disagrees with it and neither is; a third agreeing with the second outvotes
// the first, and only the right offset is made up.
TEST_F(Readings, TwoThatAgreeOutvoteAFirstReadingAlone) {
    dir_.write("duvavud.dat", state_bytes(static_cast<std::int32_t>(utc(2026, 12, 21, 12, 0, 0)), 0.0f));
    Outcome o = run("2026-12-21 12:00:05", 1000, {"--reading", "12:00:35"});
    EXPECT_EQ(o.out, "reading 1: the clock is 30.0 s behind (+-0.3 s)\n"
                     "reading 1 is not made up until another reading agrees with it: take one more a minute from "
                     "now, or set the clock to it with --set\n"
                     "no rate yet: the readings span less than a day; read again after 2026-12-22 12:00:05\n");
    o = run("2026-12-21 12:01:00", 1055, {"--reading", "12:01:05.4"});
    EXPECT_EQ(o.out, "reading 2: the clock is 5.4 s behind (+-0.3 s)\n"
                     "since reading 1, 0.0 days before: gained 24.6 s, with 0.0 s stepped by tickwise\n"
                     "reading 2 disagrees with reading 1 by -24.6 s (+-0.4 s): one of them is a slip, and neither is "
                     "made up; take one more a minute from now to tell which\n"
                     "no rate yet: the readings span less than a day; read again after 2026-12-22 12:00:05\n");
    o = run("2026-12-21 12:02:00", 1115, {"--reading", "12:02:05.3"});
    EXPECT_EQ(o.out, "reading 3: the clock is 5.3 s behind (+-0.3 s)\n"
                     "since reading 2, 0.0 days before: gained 0.1 s, with 0.0 s stepped by tickwise\n"
                     "reading 1 is outvoted: the readings 2 and 3 agree with each other but not with it; it is kept "
                     "but not used: if it was a slip, drop it with --forget-reading 1\n"
                     "no rate yet: the readings span less than a day; read again after 2026-12-22 12:01:00\n");
    o = run("2026-12-21 12:02:00", 1115, {"--readings"});
    EXPECT_NE(o.out.find("reading 1 is left out of the rate: the two readings after it agree with each other but "
                         "not with it\n"),
              std::string::npos)
        << o.out;
    // An hour at 240 s a day owes 10 s; the third found 5.3 s, and 9.7 s
    // more were lost at that rate since: 14 s.
    o = run("2026-12-21 13:00:00", 4595, {"240"});
    ASSERT_EQ(o.clock_calls.size(), 1u) << o.err;
    EXPECT_EQ(o.clock_calls[0].seconds, 14);
}

// auto: until the readings give a rate, nothing is stepped and a line says
// why; then each run steps at their rate less half its +-, says so, and says
// once a day when a reading is due.
TEST_F(Readings, AutoCorrectsAtTheReadingsRateLessItsUncertainty) {
    Outcome o = run("2026-12-20 12:00:00", 1000, {"auto"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "tickwise_en: no readings yet, so no rate: nothing is corrected until they give one; take the "
                     "first: tickwise_en --reading HH:MM:SS --set\n"
                     "tickwise_en: recorded a new baseline in " + dir_.path().string() + "/duvavud.dat\n");
    EXPECT_EQ(dir_.names(), (std::vector<std::string>{"duvavud.clocks", "duvavud.dat"}));
    ASSERT_EQ(run("2026-12-20 12:00:05", 1005, {"--reading", "12:00:07"}).status, 0);
    o = run("2026-12-20 13:00:00", 4600, {"auto"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "tickwise_en: no rate yet from the readings: nothing is corrected until they give one; read again "
                     "after 2026-12-21 12:00:05\n");
    EXPECT_EQ(o.clock_calls.size(), 0u);
    // The boot's running so far, counted to this run.
    EXPECT_EQ(readings().running, 4600 * 1'000'000'000LL) << "an awaiting run counts itself";

    // Two days later: 10.05 s a day (+-0.54), which the two only just define:
    // nothing is corrected until a third agrees.
    o = run("2026-12-22 12:00:00", 173800, {"--reading", "12:00:22.1"});
    EXPECT_NE(o.out.find("rate: 10.05 s a day (+-0.54)\n"), std::string::npos) << o.out;
    o = run("2026-12-22 12:00:30", 173830, {"auto"});
    EXPECT_EQ(o.err, "tickwise_en: the readings just define a rate, and no other checks it: nothing is corrected "
                     "until one more agrees; read again after 2026-12-23 12:00:00\n");
    EXPECT_EQ(o.clock_calls.size(), 0u);
    // A day on, a third agrees: 10.06 s a day (+-0.44); at 9.85 the three
    // days owe 29.6 s, and the third reading, 32.2 s.
    o = run("2026-12-23 12:00:00", 260200, {"--reading", "12:00:32.2"});
    EXPECT_NE(o.out.find("rate: 10.06 s a day (+-0.44)\n"), std::string::npos) << o.out;
    o = run("2026-12-23 12:00:30", 260230, {"auto"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "tickwise_en: at 9.85 s a day: the readings' rate, 10.06 (+-0.44), less half its +- so that the "
                     "clock errs behind\n");
    ASSERT_EQ(o.clock_calls.size(), 1u);
    EXPECT_EQ(o.clock_calls[0].seconds, 32);
    o = run("2026-12-23 12:00:30", 260230 - 32, {"--readings"});
    EXPECT_NE(o.out.find("next reading due after 2026-12-25 19:04:03, when the clock may be a second off\n"),
              std::string::npos)
        << o.out;

    // Due: said at the first run after, not at the next within the day, again the next day.
    const std::string due = "tickwise_en: a reading is due: tickwise_en --reading HH:MM:SS\n";
    std::int64_t monotonic = 260230 - 32 + 2 * 86400 + 8 * 3600;  // 2026-12-25 20:00:30, before any step since
    o = run("2026-12-25 20:00:30", monotonic, {"auto"});
    EXPECT_NE(o.err.find(due), std::string::npos) << o.err;
    ASSERT_EQ(o.clock_calls.size(), 1u);
    monotonic += 3600 - o.clock_calls[0].seconds;
    o = run("2026-12-25 21:00:30", monotonic, {"auto"});
    EXPECT_EQ(o.err.find(due), std::string::npos) << o.err;
    monotonic += 82800 - (o.clock_calls.empty() ? 0 : o.clock_calls[0].seconds);
    o = run("2026-12-26 20:00:30", monotonic, {"auto"});
    EXPECT_NE(o.err.find(due), std::string::npos) << o.err;
}

TEST_F(Readings, WhatIsNoTimeIsRefusedAndNothingKept) {
    struct Row {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    const std::string try_help = "Try 'tickwise_en --help' for more information.\n";
    for (const Row& k : {
             Row{{"--reading", "25:61:00"}, 2,
                 "tickwise_en: not a time: '25:61:00' (give YYYY-MM-DD HH:MM:SS or HH:MM:SS, local time)\n" + try_help},
             Row{{"--reading", "2026-02-30 12:00:00"}, 2,
                 "tickwise_en: no such date or time here: '2026-02-30 12:00:00' (check the date, and TZ across a "
                 "daylight-saving change)\n" + try_help},
             Row{{"--behind", "soon"}, 2, "tickwise_en: not a number of seconds: 'soon'\n" + try_help},
             Row{{"--reading"}, 2, "tickwise_en: option '--reading' needs a value\n" + try_help},
             Row{{"--reading", "2026-12-22 12:00:01"}, 1,
                 "tickwise_en: will not keep the reading: the clock would be 86401 s off, more than a day: check the "
                 "reading's date and time\n"},
             // Ahead by more than a day, as behind.
             Row{{"--reading", "2026-12-20 11:59:59"}, 1,
                 "tickwise_en: will not keep the reading: the clock would be -86401 s off, more than a day: check the "
                 "reading's date and time\n"},
             Row{{"--behind", "-86400.5"}, 1,
                 "tickwise_en: will not keep the reading: the clock would be -86400.5 s off, more than a day: check "
                 "the reading's date and time\n"},
             // Over a day by a tenth of a microsecond: never printed as the day itself.
             Row{{"--behind", "86400.0000001"}, 1,
                 "tickwise_en: will not keep the reading: the clock would be 86400.0000001 s off, more than a day: "
                 "check the reading's date and time\n"},
             Row{{"--behind", "-86400.00000000001"}, 1,
                 "tickwise_en: will not keep the reading: the clock would be -86400.000000001 s off, more than a "
                 "day: check the reading's date and time\n"},
             // 1e308 is a finite double, and no integer holds it.
             Row{{"--behind", "1" + std::string(308, '0')}, 1,
                 "tickwise_en: will not keep the reading: the clock would be more than 31 years off: check the "
                 "reading's date and time\n"},
         }) {
        const Outcome o = run("2026-12-21 12:00:00", 1000, k.args);
        EXPECT_EQ(o.status, k.status) << k.args[0];
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err, k.err);
        EXPECT_FALSE(dir_.exists("duvavud.readings"));
    }
}

// One limit for a reading that misses what the earlier ones predict, as the
// refusal, the manual pages and the README state it: half an hour, and while
// the readings span less than a day, 1000 s more for each day since the last.
TEST_F(Readings, OneLimitForAReadingThatMissesTheEarlierOnes) {
    const std::string refused_by = "tickwise_en: will not keep the reading: it misses what the earlier readings "
                                   "predict by ";
    const std::string limit = " s, more than allowed (half an hour and, while the readings span less than a day, "
                              "1000 s more for each day since the last one): check the time typed, TZ and daylight "
                              "saving, or start over with --forget-readings\n";
    struct Row {
        const char* name;
        std::vector<const char*> earlier;  // seconds behind by eye, at days 0, 2, ...
        const char* now;                   // the day after the last, by eye
        int status;
        std::string err;
    };
    for (const Row& k : {
             // No rate yet: one reading a day before, 1800 + 1000 s allowed.
             Row{"no_rate_within", {"0"}, "2799", 0, ""},
             Row{"no_rate_beyond", {"0"}, "2801", 1, refused_by + "2801" + limit},
             Row{"no_rate_ahead_beyond", {"0"}, "-2801", 1, refused_by + "-2801" + limit},
             // 10 s a day over two days predicts 30 s at day 3: half an hour either way.
             Row{"rate_within", {"0", "20"}, "1829", 0, ""},
             Row{"rate_beyond", {"0", "20"}, "1831", 1, refused_by + "1801" + limit},
         }) {
        Scratch dir;
        const auto at_day = [&](std::int64_t day, const char* behind) {
            Invocation how;
            how.args = {"--behind", behind};
            char now[32];
            std::snprintf(now, sizeof now, "2026-12-%02d 12:00:00", static_cast<int>(20 + day));
            how.faketime = now;
            how.boot_id = (stand_in_.path() / "boot_id").string();
            how.monotonic = how.boottime = std::to_string(1000 + day * DAY);
            return run_tool(dir.path(), how);
        };
        std::int64_t day = 0;
        for (const char* behind : k.earlier) {
            ASSERT_EQ(at_day(day, behind).status, 0) << k.name;
            day += 2;
        }
        const Outcome o = at_day(day - 1, k.now);
        EXPECT_EQ(o.status, k.status) << k.name;
        EXPECT_EQ(o.err, k.err) << k.name;
    }
}

// A correcting run that cannot count itself in duvavud.readings says so and
// still corrects; the file is left for --forget-readings.
TEST_F(Readings, ADamagedFileIsSaidAndLeftAlone) {
    dir_.write("duvavud.dat", state_bytes(static_cast<std::int32_t>(utc(2026, 12, 20, 12, 0, 0)), 0.0f));
    dir_.write("duvavud.readings", "not readings");
    const Outcome o = run("2026-12-22 12:00:00", 1000, {"5"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "tickwise_en: warning: duvavud.readings cannot be used, so this run is not counted in it: "
                     "--forget-readings starts the readings over\n");
    EXPECT_EQ(steps(o), 1);
    EXPECT_EQ(dir_.read("duvavud.readings"), "not readings");
}

// A reading's own line, behind or ahead, in both editions.
TEST_F(Readings, SayBehindOrAhead) {
    struct Row {
        std::vector<std::string> args;
        std::string edition;
        std::string line;
    };
    for (const Row& k : {
             Row{{"--behind", "2.5"}, "en", "reading 1: the clock is 2.5 s behind (+-1.0 s)\n"},
             Row{{"--behind", "-2.5"}, "en", "reading 1: the clock is 2.5 s ahead (+-1.0 s)\n"},
             Row{{"--reading", "2026-12-21 11:59:57.5"}, "en", "reading 1: the clock is 2.5 s ahead (+-0.3 s)\n"},
             Row{{"--behind", "-2,5"}, "es", "lectura 1: el reloj va 2,5 s adelantado (\xF1" "1,0 s)\n"},
         }) {
        SCOPED_TRACE(k.args[1]);
        const Outcome o = run("2026-12-21 12:00:00", 1000, k.args, k.edition);
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.out.substr(0, o.out.find('\n') + 1), k.line);
        ASSERT_TRUE(dir_.exists("duvavud.readings"));
        std::filesystem::remove(dir_.path() / "duvavud.readings");
    }
}

// A clock found ahead is listed ahead, as the reading said, and a gain since
// the last reading is a gain, never "lost -20.0 s".
TEST_F(Readings, AheadAndGainedAsTheReadingsSaid) {
    ASSERT_EQ(run("2026-12-20 12:00:00", 1000, {"--behind", "0"}).status, 0);
    // The rate's +- holds s wander to a month past the latest reading (RATE_WANDER).
    Outcome o = run("2026-12-22 12:00:00", 1000 + 2 * DAY, {"--behind", "-20"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "reading 2: the clock is 20.0 s ahead (+-1.0 s)\n"
                     "since reading 1, 2.0 days before: gained 20.0 s, with 0.0 s stepped by tickwise\n"
                     "rate: -10.00 s a day (+-1.45)\n"
                     "no timer: at -10.00 s a day the clock gains, and tickwise only puts a clock forward\n");
    o = run("2026-12-22 12:00:00", 1000 + 2 * DAY, {"--readings"});
    EXPECT_EQ(o.out, "readings in " + dir_.path().string() + "/duvavud.readings:\n"
                     "reading 1: 2026-12-20 12:00:00, 0.0 s behind (+-1.0 s), residual 0.00 s\n"
                     "reading 2: 2026-12-22 12:00:00, 20.0 s ahead (+-1.0 s), residual 0.00 s\n"
                     "rate: -10.00 s a day (+-1.45)\n"
                     "no timer: at -10.00 s a day the clock gains, and tickwise only puts a clock forward\n");
}

// The timer a reading names, against the timers enabled now: the edition's
// own, by systemd's timers.target.wants.
TEST_F(Readings, NameTheTimerToUseAgainstTheOneEnabled) {
    struct Row {
        const char* name;
        std::string edition;
        std::vector<std::string> enabled;  // units in timers.target.wants
        std::vector<std::string> advice;   // the lines after the rate: any one of these
    };
    const std::string enable = "to use it: systemctl enable --now tickwise@10.57.timer\n";
    const std::string switch_from = "to use it: systemctl disable --now ";
    const std::string to = "; systemctl enable --now tickwise@10.57.timer\n";
    const std::string es_to = "; systemctl enable --now tickwise-es@10.57.timer\n";
    const std::string two = "warning: 2 tickwise timers are enabled, and each would correct the clock: keep one\n";
    const std::string es_two =
        "aviso: hay 2 temporizadores de tickwise activados, y cada uno corregir\xA1" "a el reloj: deje solo uno\n";
    const auto agrees = [](const std::string& unit) { return "the timer in use, " + unit + ", agrees with the readings\n"; };
    for (const Row& k : {
             Row{"none_enabled", "en", {}, {enable}},
             // Rates by number, within the fit's +-0.24, however the name writes them.
             Row{"the_same_rate", "en", {"tickwise@10.57.timer"}, {agrees("tickwise@10.57.timer")}},
             Row{"the_rate_written_shorter", "en", {"tickwise@10.6.timer"}, {agrees("tickwise@10.6.timer")}},
             Row{"the_rate_with_an_escaped_comma", "en", {"tickwise@10\\x2c5.timer"},
                 {agrees("tickwise@10\\x2c5.timer")}},
             Row{"another_rate", "en", {"tickwise@5.timer"}, {switch_from + "tickwise@5.timer" + to}},
             Row{"two_rates_for_one", "en", {"tickwise@10.57:2.timer"}, {switch_from + "tickwise@10.57:2.timer" + to}},
             // The other edition's timers count; what is no timer does not.
             Row{"another_editions_or_no_timer", "en", {"tickwise-es@5.timer", "tickwise@5.service"},
                 {switch_from + "tickwise-es@5.timer" + to}},
             Row{"two_enabled", "en", {"tickwise@5.timer", "tickwise@7.timer"},
                 {two + switch_from + "tickwise@5.timer tickwise@7.timer" + to,
                  two + switch_from + "tickwise@7.timer tickwise@5.timer" + to}},
             Row{"spanish", "es", {"tickwise@7.timer", "tickwise-es@5.timer"},
                 {es_two + "para usarlo: systemctl disable --now tickwise@7.timer tickwise-es@5.timer" + es_to,
                  es_two + "para usarlo: systemctl disable --now tickwise-es@5.timer tickwise@7.timer" + es_to}},
             Row{"spanish_agrees", "es", {"tickwise@10.5.timer"},
                 {"el temporizador en uso, tickwise@10.5.timer, coincide con las lecturas\n"}},
         }) {
        SCOPED_TRACE(k.name);
        std::filesystem::remove_all(timers());
        std::filesystem::create_directory(timers());
        for (const std::string& unit : k.enabled) stand_in_.write("timers.target.wants/" + unit, "");
        std::filesystem::remove(dir_.path() / "duvavud.readings");
        // 37 s lost in 3.5 days, typed: 10.57 s a day.
        ASSERT_EQ(run("2026-12-20 12:00:00", 1000, {"--reading", "2026-12-20 12:00:00"}, k.edition).status, 0);
        const Outcome o = run("2026-12-24 00:00:00", 1000 + 302400, {"--reading", "2026-12-24 00:00:37"}, k.edition);
        EXPECT_EQ(o.status, 0) << o.err;
        // The +- holds the rate's wander to a month past the latest reading (RATE_WANDER).
        const std::string rate = k.edition == "en" ? "rate: 10.57 s a day (+-0.42)\n" : "ritmo: 10,57 s al d\xA1" "a (\xF1" "0,42)\n";
        const std::size_t at = o.out.find(rate);
        ASSERT_NE(at, std::string::npos) << o.out;
        const std::string tail = o.out.substr(at + rate.size());
        EXPECT_NE(std::find(k.advice.begin(), k.advice.end(), tail), k.advice.end()) << tail;
        if (k.edition == "en") {
            EXPECT_EQ(o.out.substr(0, at), "reading 2: the clock is 37.0 s behind (+-0.3 s)\n"
                                           "since reading 1, 3.5 days before: lost 37.0 s, 0.0 s of it stepped "
                                           "by tickwise\n");
        }
    }
}

// A step the clock refuses takes its seconds back out of the readings'
// total, and the reading it made up stays owed to the next run.
TEST_F(Readings, ARefusedStepLeavesTheReadingOwedAndItsSecondsUncounted) {
    dir_.write("duvavud.dat", state_bytes(static_cast<std::int32_t>(utc(2026, 12, 20, 12, 0, 0)), 0.0f));
    // Two readings a minute apart that agree: the latest is owed.
    ASSERT_EQ(run("2026-12-21 11:59:00", 940, {"--behind", "30"}).status, 0);
    ASSERT_EQ(run("2026-12-21 12:00:00", 1000, {"--behind", "30"}).status, 0);
    ASSERT_EQ(readings().count, 2u);

    Outcome o = run(with(at("2026-12-21 12:00:00", 1001, {"5"}), &Invocation::answer_clock, false));
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "tickwise_en: cannot set the clock: Operation not permitted\n");
    ASSERT_EQ(o.clock_calls.size(), 1u);
    EXPECT_EQ(o.clock_calls[0].result, "-1 EPERM (Operation not permitted)");
    ReadingsRecord r = readings();
    EXPECT_EQ(r.stepped, 0);
    EXPECT_FALSE(r.readings[1].applied);
    // --readings lists the reading where it was: nothing stepped since.
    const std::string listed = run("2026-12-21 12:00:00", 1001, {"--readings"}).out;
    EXPECT_NE(listed.find("reading 2: 2026-12-21 12:00:00, 30.0 s "), std::string::npos) << listed;

    o = run("2026-12-21 12:00:00", 1001, {"5"});
    EXPECT_EQ(o.status, 0) << o.err;
    ASSERT_EQ(o.clock_calls.size(), 1u);
    EXPECT_EQ(o.clock_calls[0].seconds, 30);
    r = readings();
    EXPECT_EQ(r.stepped, 30);
    EXPECT_TRUE(r.readings[1].applied);
}

// What an interrupted save left is removed before the reading is saved.
TEST_F(Readings, ALeftoverNewFileIsRemovedFirst) {
    dir_.write("duvavud.readings.new", "half");
    const Outcome o = run("2026-12-21 12:00:00", 1000, {"--behind", "1"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "tickwise_en: kept the first reading in " + dir_.path().string() + "/duvavud.readings\n");
    EXPECT_EQ(dir_.names(), std::vector<std::string>{"duvavud.readings"});
    EXPECT_EQ(readings().count, 1u);
}

// A link or a FIFO at duvavud.readings is refused, unread, in every reading
// mode; a damaged file is said as damaged, and --forget-readings is the way past it.
TEST_F(Readings, ALinkIsRefusedADamagedFileForgotten) {
    const std::string refusal =
        "tickwise_en: will not read duvavud.readings: it is a symbolic link, which is never followed\n";
    const std::string damage = "tickwise_en: duvavud.readings is damaged: --forget-readings starts the readings over\n";
    stand_in_.write("elsewhere", "not readings");
    std::filesystem::create_symlink(stand_in_.path() / "elsewhere", dir_.path() / "duvavud.readings");
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--behind", "1"},
                                                 {"--reading", "12:00:00"}, {"--readings"}}) {
        const Outcome o = run("2026-12-21 12:00:00", 1000, args);
        EXPECT_EQ(o.status, 1) << args[0];
        EXPECT_EQ(o.err, refusal) << args[0];
    }
    EXPECT_EQ(stand_in_.read("elsewhere"), "not readings");

    std::filesystem::remove(dir_.path() / "duvavud.readings");
    dir_.write("duvavud.readings", "not readings");
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--behind", "1"}, {"--readings"}}) {
        const Outcome o = run("2026-12-21 12:00:00", 1000, args);
        EXPECT_EQ(o.status, 1) << args[0];
        EXPECT_EQ(o.err, damage) << args[0];
    }
    const Outcome o = run("2026-12-21 12:00:00", 1000, {"--forget-readings"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "tickwise_en: forgot the readings: removed the damaged " + dir_.path().string() + "/duvavud.readings\n");
    EXPECT_FALSE(dir_.exists("duvavud.readings"));
    EXPECT_EQ(run("2026-12-21 12:00:00", 1000, {"--behind", "1"}).status, 0);
}

// Owed once: the run after the one that made the reading up owes its own
// rate's seconds only, whatever rate it is given.
TEST_F(Readings, AReadingIsOwedOnceWhateverTheRateAfter) {
    for (const auto& [rate, second_step] : {std::pair{"5", 5}, std::pair{"10", 10}, std::pair{"2.5", 2}}) {
        SCOPED_TRACE(rate);
        dir_.write("duvavud.dat", state_bytes(static_cast<std::int32_t>(utc(2026, 12, 20, 12, 0, 0)), 0.0f));
        std::filesystem::remove(dir_.path() / "duvavud.readings");
        ASSERT_EQ(run("2026-12-20 11:59:00", 940, {"--behind", "30"}).status, 0);
        ASSERT_EQ(run("2026-12-20 12:00:00", 1000, {"--behind", "30"}).status, 0);
        // A day at 5 s a day, and the readings' 30 s.
        Outcome o = run("2026-12-21 12:00:00", 1000 + DAY, {"5"});
        ASSERT_EQ(o.clock_calls.size(), 1u) << o.err;
        EXPECT_EQ(o.clock_calls[0].seconds, 35);
        // Its 35 s moved the clock against CLOCK_BOOTTIME, as a step does.
        o = run("2026-12-22 12:00:00", 1000 + 2 * DAY - 35, {rate});
        EXPECT_EQ(o.status, 0) << o.err;
        ASSERT_EQ(o.clock_calls.size(), 1u);
        EXPECT_EQ(o.clock_calls[0].seconds, second_step);
    }
}

// A clock set by hand since the reading, either way, within the boot: the
// reading is no longer owed, at one rate as at two. A suspend moves the
// clock with CLOCK_BOOTTIME, not with CLOCK_MONOTONIC, and sets nothing.
TEST_F(Readings, AClockSetByHandWithinTheBootIsNoLongerOwed) {
    struct Row {
        const char* name;
        std::string rate;
        std::int64_t monotonic, boottime;  // an hour after the reading's 1000 s, as the clock moved
        bool other_boot = false;
        std::int64_t step;
    };
    // An hour at 5 s a day from a baseline 25 h before: 5 s; with the reading's 30 s owed, 30 s.
    for (const Row& k : {
             Row{"not_set", "5", 4600, 4600, false, 30},
             Row{"set_forward", "5", 4500, 4500, false, 5},
             Row{"set_back", "5", 4700, 4700, false, 5},
             Row{"within_two_seconds", "5", 4602, 4602, false, 30},
             Row{"set_back_two_rates", "5:5", 4700, 4700, false, 5},
             Row{"suspended", "5", 1600, 4600, false, 30},
             // After a reboot the clocks cannot tell: still owed.
             Row{"another_boot", "5", 4700, 4700, true, 30},
         }) {
        SCOPED_TRACE(k.name);
        dir_.write("duvavud.dat", state_bytes(static_cast<std::int32_t>(utc(2026, 12, 20, 12, 0, 0)), 0.0f));
        std::filesystem::remove(dir_.path() / "duvavud.readings");
        std::filesystem::remove(dir_.path() / "duvavud.clocks");
        ASSERT_EQ(run("2026-12-21 11:59:00", 940, {"--behind", "30"}).status, 0);
        ASSERT_EQ(run("2026-12-21 12:00:00", 1000, {"--behind", "30"}).status, 0);
        Invocation how = at("2026-12-21 13:00:00", k.monotonic, {k.rate}, "en", k.boottime);
        if (k.other_boot) how.boot_id = (stand_in_.path() / "other_boot_id").string();
        const Outcome o = run(how);
        ASSERT_EQ(o.clock_calls.size(), 1u) << o.err;
        EXPECT_EQ(o.clock_calls[0].seconds, k.step);
        EXPECT_TRUE(readings().readings[1].applied);
    }
}

// A reading's owing never takes a step over the one-step limit: the run
// steps what its rate owes.
TEST_F(Readings, AnOwingOverTheStepLimitIsNotStepped) {
    dir_.write("duvavud.dat", state_bytes(static_cast<std::int32_t>(utc(2026, 12, 21, 12, 0, 0)), 0.0f));
    ASSERT_EQ(run("2026-12-21 12:00:00", 1000, {"--behind", "86000"}).status, 0);
    // A day later the reading would owe 87000 s with the day's 1000.
    const Outcome o = run("2026-12-22 12:00:00", 1000 + DAY, {"1000"});
    EXPECT_EQ(o.status, 0) << o.err;
    ASSERT_EQ(o.clock_calls.size(), 1u);
    EXPECT_EQ(o.clock_calls[0].seconds, 1000);
}

// The dry run of each reading mode exits as the real run, where a directory
// stands at duvavud.dat, at duvavud.readings or at its leftover, or the
// directory is read-only, and changes nothing.
TEST_F(Readings, TheDryRunExitsAsTheRealRun) {
    for (const char* obstacle : {"duvavud.dat", "duvavud.readings", "duvavud.readings.new", "read-only"}) {
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"--behind", "1"}, {"--reading", "12:00:00"}, {"--readings"}, {"--forget-readings"}}) {
            SCOPED_TRACE(std::string(obstacle) + " " + args[0]);
            Scratch real, dry;
            const bool read_only = std::string_view(obstacle) == "read-only";
            for (const Scratch* d : {&real, &dry}) {
                if (read_only) {
                    ASSERT_EQ(run_tool(d->path(), at("2026-12-21 11:00:00", 1000, {"--behind", "0"})).status, 0);
                    std::filesystem::permissions(d->path(), std::filesystem::perms(0555));
                } else {
                    std::filesystem::create_directory(d->path() / obstacle);
                }
            }
            std::vector<std::string> dry_args = args;
            dry_args.insert(dry_args.begin(), "--dry-run");
            Invocation how = at("2026-12-21 12:00:00", 1000, args), dry_how = at("2026-12-21 12:00:00", 1000, dry_args);
            how.read_only_dir = dry_how.read_only_dir = read_only;
            // Each names its own directory.
            const auto named = [](Outcome o, const Scratch& dir) {
                for (std::string* text : {&o.out, &o.err})
                    for (std::size_t at; (at = text->find(dir.path().string())) != std::string::npos;)
                        text->replace(at, dir.path().string().size(), "<dir>");
                return o;
            };
            const Outcome r = named(run_tool(real.path(), how), real);
            const std::string before = dry.snapshot();
            const Outcome d = named(run_tool(dry.path(), dry_how), dry);
            EXPECT_EQ(d.status, r.status) << r.err << d.err;
            EXPECT_EQ(d.out, r.out);
            EXPECT_EQ(dry.snapshot(), before);
            if (r.status != 0) {
                EXPECT_EQ(d.err, r.err + "tickwise_en: dry run: a real run would stop there; nothing was changed\n");
            }
        }
    }
}

// --set: the clock set to the reading, forward or back, by the exact offset
// (the value strace shows is the call's, byte for byte), counted as
// tickwise's own step: duvavud.dat re-based at the moment set, so the next
// run owes only its rate's seconds since, and the next reading adds the set
// back and keeps the earlier ones.
TEST_F(Readings, SetPutsTheClockRightAsItsOwnStep) {
    dir_.write("duvavud.dat", state_bytes(static_cast<std::int32_t>(utc(2026, 12, 20, 12, 0, 0)), 0.0f));
    ASSERT_EQ(run("2026-12-20 12:00:00", 1000, {"--behind", "0"}).status, 0);

    // A day later the clock is 4.75 s behind: set forward by just that.
    // The +- holds the rate's wander, and the read-again time takes it as shrinking with the span.
    Outcome o = run("2026-12-21 12:00:00.25", 1000 + DAY, {"--reading", "2026-12-21 12:00:05", "--set"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.out, "reading 2: the clock is 4.8 s behind (+-0.3 s)\n"
                     "since reading 1, 1.0 days before: lost 4.8 s, 0.0 s of it stepped by tickwise\n"
                     "no rate yet: 4.75 s a day (+-2.11) is not yet known to a tenth; read again after "
                     "2026-12-22 16:45:04\n"
                     "set the clock 4.750 s forward to the reading\n");
    ASSERT_EQ(o.clock_calls.size(), 1u) << o.trace;
    EXPECT_EQ(o.clock_calls[0].seconds, 4);
    EXPECT_EQ(o.clock_calls[0].nanoseconds, 750'000'000);
    EXPECT_EQ(steps(o), 1);
    EXPECT_EQ(dir_.read("duvavud.dat"), state_bytes(static_cast<std::int32_t>(utc(2026, 12, 21, 12, 0, 5)), 0.0f))
        << "re-based at the moment set";
    ReadingsRecord r = readings();
    EXPECT_EQ(r.set, 4'750'000'000);
    EXPECT_EQ(r.stepped, 0);
    EXPECT_TRUE(r.readings[1].applied);

    // A day on at 5 s a day: 5 s, none of the 4.75 s again.
    o = run("2026-12-22 12:00:05", 1000 + 2 * DAY, {"5"});
    EXPECT_EQ(o.status, 0) << o.err;
    ASSERT_EQ(o.clock_calls.size(), 1u);
    EXPECT_EQ(o.clock_calls[0].seconds, 5);
    EXPECT_EQ(o.clock_calls[0].nanoseconds, 0);

    // A second day on, 5 s behind; the clock less CLOCK_BOOTTIME moved by the
    // set and the step, 9.75 s, as tickwise moved it: nothing left out.
    o = run(at("2026-12-23 12:00:05", 1000 + 3 * DAY - 5, {"--behind", "5"}, "en", 1000 + 3 * DAY - 5));
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out.substr(0, o.out.find("rate")),
              "reading 3: the clock is 5.0 s behind (+-1.0 s)\n"
              "since reading 2, 2.0 days before: lost 10.0 s, 9.8 s of it stepped by tickwise\n");
    EXPECT_EQ(o.out.find("left out"), std::string::npos) << o.out;
}

// Back as forward, in whole seconds back and a fraction forward as the kernel
// takes it; in both editions.
TEST_F(Readings, SetBackToTheNanosecond) {
    struct Row {
        std::vector<std::string> args;
        std::string edition;
        std::pair<std::int64_t, long> call;  // the clock call's seconds and nanoseconds
        std::string line;                    // the last
        std::int64_t set;
    };
    for (const Row& k : {
             Row{{"--behind", "-2.5", "--set"}, "en", {-3, 500'000'000}, "set the clock 2.500 s back to the reading\n",
                 -2'500'000'000},
             Row{{"--set", "--behind=-0.000000001"}, "en", {-1, 999'999'999},
                 "set the clock 0.000 s back to the reading\n", -1},
             Row{{"--behind", "86400", "--set"}, "en", {86400, 0}, "set the clock 86400.000 s forward to the reading\n",
                 86'400'000'000'000},
             Row{{"--reading", "2026-12-21 11:59:57,125", "--set"}, "es", {-3, 125'000'000},
                 "reloj puesto en hora seg\xA3n la lectura: atrasado 2,875 s\n", -2'875'000'000},
         }) {
        SCOPED_TRACE(k.args[1]);
        std::filesystem::remove(dir_.path() / "duvavud.readings");
        const Outcome o = run("2026-12-21 12:00:00", 1000, k.args, k.edition);
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.out.substr(o.out.rfind('\n', o.out.size() - 2) + 1), k.line);
        ASSERT_EQ(o.clock_calls.size(), 1u) << o.trace;
        EXPECT_EQ(o.clock_calls[0].seconds, k.call.first);
        EXPECT_EQ(o.clock_calls[0].nanoseconds, k.call.second);
        EXPECT_EQ(readings().set, k.set);
        EXPECT_FALSE(dir_.exists("duvavud.dat")) << "none to re-base: the next correcting run records";
    }
}

// Without CAP_SYS_TIME the kernel refuses: one line, exit 1, and every file
// as it was (the readings, duvavud.dat, duvavud.clocks); the dry run foresees
// it, and with the right says what it would do.
TEST_F(Readings, ASetTheClockRefusesKeepsNothing) {
    dir_.write("duvavud.dat", state_bytes(static_cast<std::int32_t>(utc(2026, 12, 20, 12, 0, 0)), 0.0f));
    ASSERT_EQ(run("2026-12-20 12:00:00", 1000, {"--behind", "0"}).status, 0);
    ASSERT_EQ(run("2026-12-21 12:00:00", 1000 + DAY, {"5:5"}).status, 0);
    ASSERT_TRUE(dir_.exists("duvavud.clocks"));
    // Put back, the files have their bytes as before (not their inodes).
    const auto files = [this] {
        std::string all;
        for (const char* name : {"duvavud.dat", "duvavud.clocks", "duvavud.readings"}) all += dir_.read(name) + "|";
        return all + std::to_string(dir_.names().size());
    };
    const std::string before = files();
    const std::vector<std::string> set = {"--behind", "3", "--set"};

    Outcome o = run(with(at("2026-12-21 12:00:05", 1000 + DAY, set), &Invocation::answer_clock, false));
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "tickwise_en: cannot set the clock: Operation not permitted\n");
    ASSERT_EQ(o.clock_calls.size(), 1u);
    EXPECT_EQ(o.clock_calls[0].result, "-1 EPERM (Operation not permitted)");
    EXPECT_EQ(files(), before);
    const std::string unchanged = dir_.snapshot();

    std::vector<std::string> dry = set;
    dry.insert(dry.begin(), "--dry-run");
    o = run(at("2026-12-21 12:00:05", 1000 + DAY, dry));
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "tickwise_en: cannot set the clock: Operation not permitted\n"
                     "tickwise_en: dry run: a real run would stop there; nothing was changed\n");
    EXPECT_TRUE(o.clock_calls.empty());
    o = run(with(at("2026-12-21 12:00:05", 1000 + DAY, {"--dry-run", "--behind", "-3", "--set"}),
                 &Invocation::claim_clock_right));
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "tickwise_en: dry run: would keep the reading and set the clock 3.000 s back\n");
    EXPECT_TRUE(o.clock_calls.empty());
    EXPECT_EQ(dir_.snapshot(), unchanged) << "a dry run touches nothing";
}

// With two rates the side file is kept as after a step: the next run divides
// the time from the moment set, with no warning, and owes only that.
TEST_F(Readings, ASetKeepsTheClocksFileWithIt) {
    dir_.write("duvavud.dat", state_bytes(static_cast<std::int32_t>(utc(2026, 12, 20, 12, 0, 0)), 0.0f));
    ASSERT_EQ(run("2026-12-21 12:00:00", 1000, {"5:5"}).status, 0);
    const Outcome set = run("2026-12-21 12:00:00", 1000, {"--behind", "30", "--set"});
    ASSERT_EQ(set.status, 0) << set.err;
    EXPECT_EQ(dir_.read("duvavud.dat"), state_bytes(static_cast<std::int32_t>(utc(2026, 12, 21, 12, 0, 30)), 0.0f));
    const Outcome o = run("2026-12-22 12:00:30", 1000 + DAY, {"5:5"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
    ASSERT_EQ(o.clock_calls.size(), 1u) << o.trace;
    EXPECT_EQ(o.clock_calls[0].seconds, 5);
}

// --forget-reading N drops the Nth as --readings numbers them; the line says
// how the rest are numbered now. A number beyond the count is refused with
// the file as it was.
TEST_F(Readings, ForgetOneReadingByItsNumber) {
    for (const char* behind : {"1", "2", "3"}) ASSERT_EQ(run("2026-12-21 12:00:00", 1000, {"--behind", behind}).status, 0);
    const std::string three = dir_.read("duvavud.readings");

    Outcome o = run("2026-12-21 12:00:00", 1000, {"--forget-reading", "4"});
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err, "tickwise_en: no reading '4' to forget: 3 kept, numbered from 1 as --readings lists them\n"
                     "Try 'tickwise_en --help' for more information.\n");
    EXPECT_EQ(dir_.read("duvavud.readings"), three);

    o = run("2026-12-21 12:00:00", 1000, {"--dry-run", "--forget-reading", "2"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "tickwise_en: dry run: would forget reading 2 in duvavud.readings\n");
    EXPECT_EQ(dir_.read("duvavud.readings"), three);

    o = run("2026-12-21 12:00:00", 1000, {"--forget-reading", "2"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "tickwise_en: forgot reading 2: the readings after it are numbered one less now (2 kept)\n");
    o = run("2026-12-21 12:00:00", 1000, {"--readings"});
    EXPECT_EQ(o.out.substr(0, o.out.find("no rate")),
              "readings in " + dir_.path().string() + "/duvavud.readings:\n"
              "reading 1: 2026-12-21 12:00:00, 1.0 s behind (+-1.0 s)\n"
              "reading 2: 2026-12-21 12:00:00, 3.0 s behind (+-1.0 s)\n");

    o = run("2026-12-21 12:00:00", 1000, {"--forget-reading=2"});
    EXPECT_EQ(o.err, "tickwise_en: forgot reading 2, the latest: the others keep their numbers (1 kept)\n");
    o = run("2026-12-21 12:00:00", 1000, {"--forget-reading", "01"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "tickwise_en: forgot reading 1, the only one: no readings kept\n");
    EXPECT_EQ(run("2026-12-21 12:00:00", 1000, {"--readings"}).out,
              "no readings kept in " + dir_.path().string() + "/duvavud.readings\n");
    EXPECT_EQ(run("2026-12-21 12:00:00", 1000, {"--forget-reading", "1"}).err,
              "tickwise_en: no reading '1' to forget: 0 kept, numbered from 1 as --readings lists them\n"
              "Try 'tickwise_en --help' for more information.\n");
}

}  // namespace
}  // namespace tickwise::testing
