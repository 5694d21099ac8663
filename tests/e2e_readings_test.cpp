// Readings of a trusted clock end to end: kept in duvavud.readings beside an
// untouched duvavud.dat, a correcting run's step added to their total, the
// rate and the timer to use printed in both editions, what is refused, and
// starting over. The clocks are frozen by the test shims; the step is
// answered by strace.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

namespace tickwise::testing {
namespace {

const char* const BOOT = "01020300-0000-0000-0000-0000000000aa\n";
const std::int64_t DAY = 86400;

class Readings : public ::testing::Test {
protected:
    void SetUp() override { stand_in_.write("boot_id", BOOT); }

    // A run at `now` (UTC), `monotonic` seconds into the boot.
    Outcome run(const char* now, std::int64_t monotonic, std::vector<std::string> args, std::string edition = "en") {
        Invocation how;
        how.edition = std::move(edition);
        how.args = std::move(args);
        how.faketime = now;
        how.boot_id = (stand_in_.path() / "boot_id").string();
        how.monotonic = how.boottime = std::to_string(monotonic);
        return run_tool(dir_.path(), how);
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
    EXPECT_EQ(o.err, "");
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
    o = run("2026-12-24 00:00:00", 1000 + 302400 - 10, {"--behind", "27"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "reading 2: the clock is 27.0 s behind (+-1.0 s)\n"
                     "since reading 1, 3.5 days before: lost 37.0 s, 10.0 s of it stepped by tickwise\n"
                     "rate: 10.57 s a day (+-0.60)\n"
                     "to use it: systemctl enable --now tickwise@10.57.timer\n");

    // The Spanish edition writes its numbers with a comma and names its own timer.
    o = run("2026-12-24 00:00:00", 1000 + 302400 - 10, {"--readings"}, "es");
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "lectura 1: 2026-12-20 12:00:00, 0,0 s de retraso (+-0,3 s), residuo 0,00 s\n"
                     "lectura 2: 2026-12-24 00:00:00, 27,0 s de retraso (+-1,0 s), residuo 0,00 s\n"
                     "ritmo: 10,57 s al d\xA1" "a (+-0,60)\n"
                     "para usarlo: systemctl enable --now tickwise-es@10.57.timer\n");

    o = run("2026-12-24 00:00:00", 1000 + 302400 - 10, {"--forget-readings"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "tickwise_en: forgot 2 readings: removed duvavud.readings\n");
    EXPECT_FALSE(dir_.exists("duvavud.readings"));
    o = run("2026-12-24 00:00:00", 1000 + 302400 - 10, {"--forget-readings"});
    EXPECT_EQ(o.err, "tickwise_en: no readings to forget\n");
}

// The offset a reading finds is owed at the next correcting run, once.
TEST_F(Readings, AReadingAlsoCorrects) {
    dir_.write("duvavud.dat", state_bytes(static_cast<std::int32_t>(utc(2026, 12, 20, 12, 0, 0)), 0.0f));
    Outcome o = run("2026-12-21 12:00:00", 1000, {"--reading", "2026-12-21 12:00:30"});
    ASSERT_EQ(o.status, 0) << o.err;
    // A day at 5 s a day owes 5 s; the reading found 30 s behind.
    o = run("2026-12-21 12:00:00", 1001, {"5"});
    EXPECT_EQ(o.status, 0) << o.err;
    ASSERT_EQ(o.clock_calls.size(), 1u);
    EXPECT_EQ(o.clock_calls[0].seconds, 30);
    // Owed once: the next day owes its 5 s only.
    o = run("2026-12-22 12:00:00", 1001 + DAY, {"5"});
    ASSERT_EQ(o.clock_calls.size(), 1u);
    EXPECT_EQ(o.clock_calls[0].seconds, 5);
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

}  // namespace
}  // namespace tickwise::testing
