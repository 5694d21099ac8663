// The correcting run in process, against a fake of what it changes: which
// records are saved, which steps asked, what is reported and said, for every
// way the save and the step can fail.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <deque>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "core/run.h"
#include "platform/files.h"
#include "report/catalog.h"
#include "fake_machine.h"
#include "scratch.h"

namespace tickwise {
namespace {

using testing::utc;

using FakeEffects = testing::FakeMachine;

const std::int64_t NOW = utc(1996, 1, 16, 20, 0, 0);
const StateRecord OLD{static_cast<std::int32_t>(utc(1996, 1, 15, 8, 0, 0)), 0.25f};
const StateRecord NEW{static_cast<std::int32_t>(NOW), 0.25f};

const std::string SUMMARY = "Delay 15.000000 Delayed 0.250000 Accumulated 15.250000 ";
const std::string BEFORE = SUMMARY + "\nBefore 20:0:0:12 ";
const std::string AFTER = BEFORE + "Now 20:0:15:12 ";

HardwareClockResult written() { return testing::FakeMachine::written(); }

HardwareClockResult hardware_clock(HardwareClockStatus status, HardwareClockStep step = HardwareClockStep::None,
                                   int error = 0) {
    HardwareClockResult r = written();
    r.status = status;
    r.failed_step = step;
    r.error = error;
    return r;
}

struct RunCase {
    const char* name;
    float rate;
    std::deque<SaveResult> save_results;
    int read_error;
    int step_error;
    bool synchronised;
    int status;
    std::vector<StateRecord> saved;
    std::vector<std::int64_t> steps;
    std::string report_tail;  // how the report ends
    std::string err;
    HardwareClockResult hardware_clock = written();
};

std::vector<RunCase> cases() {
    const SaveResult denied{EACCES, false}, flush_failed{EIO, true}, ok{0, true};
    return {
        {"due", 10, {}, 0, 0, false, 0, {NEW}, {15}, AFTER, ""},
        {"not_due", 0, {}, 0, 0, false, 0, {}, {}, "Accumulated 0.250000 ", ""},
        // One step of a day at most (here 1.5 days of rate 57600 owe 86400.25 s).
        {"a_day_is_stepped", 57600, {}, 0, 0, false, 0, {NEW}, {86400}, "Accumulated 86400.250000 \nBefore 20:0:0:12 Now 20:0:0:12 ", ""},
        {"more_than_a_day_is_refused", 57601, {}, 0, 0, false, 1, {}, {}, "",
         "tickwise_en: will not step the clock by 86401 s, more than a day, owed over 129600 s at 57601 s a day: "
         "check the clock; a run without a rate records a new baseline\n"},
        {"decimal_rate_in_the_refusal", 60000.5f, {}, 0, 0, false, 1, {}, {}, "",
         "tickwise_en: will not step the clock by 90001 s, more than a day, owed over 129600 s at 60000.5 s a day: "
         "check the clock; a run without a rate records a new baseline\n"},
        {"synchronised_warns_and_corrects", 10, {}, 0, 0, true, 0, {NEW}, {15}, AFTER,
         "tickwise_en: warning: an NTP service also keeps this clock: two correctors will fight\n"},
        // Nothing replaced: nothing to put back, and no step.
        {"save_fails", 10, {denied}, 0, 0, false, 1, {NEW}, {}, SUMMARY,
         "tickwise_en: cannot save duvavud.dat: Permission denied (run it as root, or through the timer)\n"},
        // The new record took the old one's place but is not flushed: the old one goes back.
        {"directory_flush_fails", 10, {flush_failed, ok}, 0, 0, false, 1, {NEW, OLD}, {}, SUMMARY,
         "tickwise_en: cannot save duvavud.dat: Input/output error\n"},
        {"directory_flush_and_restore_fail", 10, {flush_failed, denied}, 0, 0, false, 1, {NEW, OLD}, {}, SUMMARY,
         "tickwise_en: cannot save duvavud.dat: Input/output error (and cannot put the old record back: Permission denied; "
         "duvavud.dat holds the new one, so this correction is lost)\n"},
        // Both directory flushes fail: the old record is back in the name, not yet on disk.
        {"both_directory_flushes_fail", 10, {flush_failed, flush_failed}, 0, 0, false, 1, {NEW, OLD}, {}, SUMMARY,
         "tickwise_en: cannot save duvavud.dat: Input/output error (the old record is back in duvavud.dat, "
         "but may not be on disk yet: Input/output error)\n"},
        {"clock_unreadable", 10, {}, EINVAL, 0, false, 1, {NEW, OLD}, {}, SUMMARY + "\n",
         "tickwise_en: cannot read the clock: Invalid argument\n"},
        {"step_refused", 10, {}, 0, EPERM, false, 1, {NEW, OLD}, {15}, BEFORE,
         "tickwise_en: cannot set the clock: Operation not permitted\n"},
        {"step_refused_and_restore_fails", 10, {ok, {EIO, false}}, 0, EPERM, false, 1, {NEW, OLD}, {15}, BEFORE,
         "tickwise_en: cannot set the clock: Operation not permitted (and cannot put the old record back: Input/output error; "
         "duvavud.dat holds the new one, so this correction is lost)\n"},
        // The hardware clock is set after the step; its failure keeps the step and the record.
        {"no_hardware_clock", 10, {}, 0, 0, false, 0, {NEW}, {15}, AFTER, "", hardware_clock(HardwareClockStatus::Absent)},
        {"hardware_clock_refused", 10, {}, 0, 0, false, 1, {NEW}, {15}, AFTER,
         "tickwise_en: cannot set the hardware clock /dev/rtc0: Operation not permitted (the correction will not survive a power-off)\n",
         hardware_clock(HardwareClockStatus::Failed, HardwareClockStep::Set, EPERM)},
        {"hardware_clock_unopenable", 10, {}, 0, 0, false, 1, {NEW}, {15}, AFTER,
         "tickwise_en: cannot open the hardware clock /dev/rtc0: Permission denied (the correction will not survive a power-off)\n",
         hardware_clock(HardwareClockStatus::Failed, HardwareClockStep::Open, EACCES)},
        {"adjtime_unreadable", 10, {}, 0, 0, false, 1, {NEW}, {15}, AFTER,
         "tickwise_en: cannot read /etc/adjtime: Permission denied (the correction will not survive a power-off)\n",
         hardware_clock(HardwareClockStatus::Failed, HardwareClockStep::Adjtime, EACCES)},
    };
}

void PrintTo(const RunCase& k, std::ostream* os) { *os << k.name; }

class Correct : public ::testing::TestWithParam<RunCase> {
protected:
    void SetUp() override { setenv("TZ", "UTC", 1), tzset(); }
};

TEST_P(Correct, SavesStepsAndUndoesAsItShould) {
    const RunCase& k = GetParam();
    FakeEffects effects;
    effects.replace_results[FileId::State] = k.save_results;
    effects.read_error = k.read_error;
    effects.step_error = k.step_error;
    effects.synchronised = k.synchronised;
    effects.hardware_clock = k.hardware_clock;
    effects.put<StateCodec>(OLD);
    effects.clock = {NOW, 120'000'000};
    Report report(CATALOG_EN, -1);
    Diagnostics diagnostics(CATALOG_EN);

    EXPECT_EQ(run_in(effects, k.rate, report, diagnostics).done.status, k.status);
    EXPECT_FALSE(effects.changed_unheld) << "the save, the step and the hardware clock are not held from signals";

    const std::vector<StateRecord> saved = effects.saves<StateCodec>();
    ASSERT_EQ(saved.size(), k.saved.size());
    for (std::size_t i = 0; i < k.saved.size(); ++i) {
        EXPECT_EQ(saved[i].last_update, k.saved[i].last_update) << "save " << i;
        EXPECT_EQ(saved[i].carry, k.saved[i].carry) << "save " << i;
    }
    EXPECT_EQ(effects.steps, k.steps);
    const bool stepped = !k.steps.empty() && k.step_error == 0;
    EXPECT_EQ(effects.hardware_clock_sets, stepped ? 1 : 0) << "the hardware clock is set once, after a step that was taken";
    const std::string_view text = report.text();
    EXPECT_TRUE(text.ends_with(k.report_tail)) << text;
    EXPECT_EQ(text.empty(), k.report_tail.empty()) << "a refused run prints no report";
    EXPECT_EQ(diagnostics.text(), k.err);
}

INSTANTIATE_TEST_SUITE_P(Table, Correct, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Whatever fails after a file took its place, every file the run changed
// goes back as it was, the readings' count of steps and the latest
// reading's owing with them, and the clock is not stepped.
struct RollbackCase {
    const char* name;
    FileId failing;            // the file whose replace fails, or State for the step
    SaveResult result;         // that replace's result
    int step_error = 0;
    std::string err;
};

const std::string ONE_RATE_THIS_RUN = "tickwise_en: warning: duvavud.clocks is missing: this run counts all the time "
                                      "since the last correction at the first rate, and writes the file anew\n";

TEST(Rollback, PutsBackEveryFileItReplaced) {
    setenv("TZ", "UTC", 1), tzset();
    const SaveResult flush_failed{EIO, true}, denied{EACCES, false};
    const RollbackCase rows[] = {
        {"readings_renamed_but_not_flushed", FileId::Readings, flush_failed, 0,
         ONE_RATE_THIS_RUN +
         "tickwise_en: cannot save duvavud.readings: Input/output error\n"},
        {"clocks_refused", FileId::Clocks, denied, 0,
         ONE_RATE_THIS_RUN +
         "tickwise_en: cannot save duvavud.clocks: Permission denied (run it as root, or through the timer)\n"},
        {"step_refused", FileId::State, {}, EPERM,
         ONE_RATE_THIS_RUN +
         "tickwise_en: cannot set the clock: Operation not permitted\n"},
    };
    for (const RollbackCase& k : rows) {
        testing::FakeMachine machine;
        machine.put<StateCodec>(OLD);
        ReadingsRecord readings;
        KeptReading latest;
        latest.clock = (NOW - 3600) * NANOS_PER_SECOND;
        latest.offset = 20.0;
        latest.sigma = 0.3;
        add_reading(readings, latest);
        machine.put<ReadingsCodec>(readings);
        const auto before = machine.files;
        machine.clock = {NOW, 0};
        machine.boot_error = 0;
        machine.boot.id = {1, 2, 3};
        if (k.step_error == 0) machine.replace_results[k.failing] = {k.result};
        machine.step_error = k.step_error;
        Report report(CATALOG_EN, -1);
        Diagnostics diagnostics(CATALOG_EN);
        EXPECT_EQ(run_in(machine, 10.0f, report, diagnostics, 2.0f).done.status, EXIT_FAILED) << k.name;
        EXPECT_EQ(machine.files, before) << k.name << ": every file as it was";
        EXPECT_EQ(machine.steps.size(), k.step_error != 0 ? 1u : 0u) << k.name;
        EXPECT_EQ(machine.hardware_clock_sets, 0) << k.name;
        EXPECT_EQ(diagnostics.text(), k.err) << k.name;
    }
}

// --set against the fake machine: the files saved with the signals held,
// then the clock set, then the RTC; when the clock or a save refuses, every
// file goes back and neither clock is set (or the RTC, after a refused set).
TEST(Rollback, ASetPutsBackEveryFileAndSetsTheRtcAfterTheClock) {
    setenv("TZ", "UTC", 1), tzset();
    struct Row {
        const char* name;
        FileId failing;     // a save that fails, or State for none
        int set_error;
        int status;
        std::size_t sets;   // clock calls asked
        int rtc_sets;
        std::string err;
    };
    for (const Row& k : {
             Row{"set", FileId::State, 0, EXIT_OK, 1, 1, ""},
             Row{"refused_by_the_clock", FileId::State, EPERM, EXIT_FAILED, 1, 0,
                 "tickwise_en: cannot set the clock: Operation not permitted\n"},
             Row{"clocks_not_saved", FileId::Clocks, 0, EXIT_FAILED, 0, 0,
                 "tickwise_en: cannot save duvavud.clocks: Permission denied (run it as root, or through the timer)\n"},
         }) {
        SCOPED_TRACE(k.name);
        testing::FakeMachine machine;
        machine.put<StateCodec>(OLD);
        ClocksRecord clocks;
        clocks.paired = encode_state(OLD);
        machine.put<ClocksCodec>(clocks);
        machine.put<ReadingsCodec>(ReadingsRecord{});
        const auto before = machine.files;
        machine.clock = {NOW, 0};
        machine.boot_error = 0;
        machine.boot.id = {1, 2, 3};
        machine.set_error = k.set_error;
        if (k.failing != FileId::State) machine.replace_results[k.failing] = {SaveResult{EACCES, false}};
        Asked asked;
        asked.mode = Observation::Reading;
        asked.reading = "-3.5";
        asked.behind = true;
        asked.set = true;
        Report report(CATALOG_EN, -1);
        Diagnostics diagnostics(CATALOG_EN);
        const Ran ran = run_in(machine, std::nullopt, report, diagnostics, std::nullopt, asked);
        EXPECT_EQ(ran.done.status, k.status);
        EXPECT_EQ(diagnostics.text(), k.err);
        EXPECT_EQ(machine.sets.size(), k.sets);
        if (!machine.sets.empty()) {
            EXPECT_EQ(machine.sets[0], -3'500'000'000);
        }
        EXPECT_TRUE(machine.steps.empty()) << "a set, not a step";
        EXPECT_EQ(machine.hardware_clock_sets, k.rtc_sets);
        EXPECT_FALSE(machine.changed_unheld);
        if (k.status != EXIT_OK) {
            EXPECT_EQ(machine.files, before) << "every file as it was";
            continue;
        }
        EXPECT_EQ(machine.get<StateCodec>().record.last_update, static_cast<std::int32_t>(NOW - 4));
        EXPECT_EQ(machine.get<ClocksCodec>().record.paired, encode_state({static_cast<std::int32_t>(NOW - 4), 0.0f}));
        EXPECT_EQ(machine.get<ReadingsCodec>().record.set, -3'500'000'000);
    }
}

// The directory's lock, held through another open file description of the
// directory (flock locks conflict between those even in one process), and a
// pause that costs nothing and counts.
struct Pauses {
    int count = 0;
    std::int64_t total = 0;  // nanoseconds
    int release_after = 0;   // pauses after which the holder lets go; 0: never
    int holder = -1;
};
Pauses pauses;

int fake_sleep(std::int64_t nanoseconds) {
    ++pauses.count;
    pauses.total += nanoseconds;
    if (pauses.count == pauses.release_after) flock(pauses.holder, LOCK_UN);
    return 0;
}

class LockDirectory : public ::testing::Test {
protected:
    void SetUp() override {
        pauses = {};
        run_fd = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
        pauses.holder = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
        ASSERT_GE(run_fd, 0);
        ASSERT_GE(pauses.holder, 0);
    }
    void TearDown() override {
        close(run_fd);
        close(pauses.holder);
    }

    testing::Scratch dir;
    int run_fd = -1;
};

struct LockCase {
    const char* name;
    int held;           // LOCK_EX, LOCK_SH, or 0 for none
    int release_after;  // pauses
    int result;
    int pauses;
};

void PrintTo(const LockCase& k, std::ostream* os) { *os << k.name; }

class LockDirectoryWait : public LockDirectory, public ::testing::WithParamInterface<LockCase> {};

// Five tries, 7 ns apart.
TEST_P(LockDirectoryWait, TriesAsToldThenGivesUp) {
    const LockCase& k = GetParam();
    if (k.held != 0) {
        ASSERT_EQ(flock(pauses.holder, k.held | LOCK_NB), 0);
    }
    pauses.release_after = k.release_after;

    EXPECT_EQ(lock_directory(run_fd, {5, 7, fake_sleep}), k.result);

    EXPECT_EQ(pauses.count, k.pauses);
    EXPECT_EQ(pauses.total, 7 * k.pauses);
    // The run's lock, once taken, is exclusive: the other cannot take even a shared one.
    EXPECT_EQ(flock(pauses.holder, LOCK_SH | LOCK_NB) == 0, k.result != 0);
}

INSTANTIATE_TEST_SUITE_P(Table, LockDirectoryWait, ::testing::Values(
    LockCase{"free", 0, 0, 0, 0},
    LockCase{"held", LOCK_EX, 0, EWOULDBLOCK, 5},
    // A reader's shared lock keeps a run out as well.
    LockCase{"held_shared", LOCK_SH, 0, EWOULDBLOCK, 5},
    LockCase{"released_while_waiting", LOCK_EX, 3, 0, 3},
    LockCase{"released_at_the_last_pause_is_too_late", LOCK_EX, 5, EWOULDBLOCK, 5}),
    [](const auto& info) { return std::string(info.param.name); });

// The wait a run makes, as the give-up line says: 10 s.
TEST_F(LockDirectory, TheRealWaitIsTenSecondsInAll) {
    ASSERT_EQ(flock(pauses.holder, LOCK_EX | LOCK_NB), 0);
    LockWait wait;
    EXPECT_EQ(wait.sleep, &sleep_nanoseconds);
    wait.sleep = fake_sleep;

    EXPECT_EQ(lock_directory(run_fd, wait), EWOULDBLOCK);

    EXPECT_EQ(pauses.total, 10 * NANOS_PER_SECOND);
    EXPECT_EQ(pauses.count, 100);
}

// A wait past a second, ten pauses of 0.1 s, is said once, then goes on;
// one of a second or less is not said.
TEST_F(LockDirectory, AWaitPastASecondIsSaidOnce) {
    for (const auto& [release_after, said] : {std::pair{10, 0}, std::pair{11, 1}, std::pair{100, 1}}) {
        SCOPED_TRACE(release_after);
        pauses = {.holder = pauses.holder};
        ASSERT_EQ(flock(pauses.holder, LOCK_EX | LOCK_NB), 0);
        pauses.release_after = release_after;
        struct Said {
            int times = 0;
            int after_pauses = -1;
        } heard;
        LockWait wait;
        wait.sleep = fake_sleep;
        wait.context = &heard;
        wait.waiting = [](void* context) {
            Said& h = *static_cast<Said*>(context);
            ++h.times;
            h.after_pauses = pauses.count;
        };
        EXPECT_EQ(lock_directory(run_fd, wait), release_after < 100 ? 0 : EWOULDBLOCK);
        EXPECT_EQ(heard.times, said);
        if (said > 0) {
            EXPECT_EQ(heard.after_pauses, 10) << "after the tenth pause, a second";
        }
        flock(run_fd, LOCK_UN);
        flock(pauses.holder, LOCK_UN);
    }
}

}  // namespace
}  // namespace tickwise
