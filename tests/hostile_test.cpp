// Careless and hostile surroundings, end to end: whatever sits at the state's
// name, a lock held by someone else, a directory that went away. No run
// hangs, none splits the state or applies a step twice, and none replaces a
// state it could not read.

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "harness.h"

namespace tickwise::testing {
namespace {

namespace fs = std::filesystem;

// A whole second. The runs' clock is set to 0.12 s past it, and the states expected afterwards
// still hold NOW: the fraction is not recorded.
const std::int64_t NOW = utc(1996, 1, 16, 20, 0, 0);
// 36 hours before NOW with a quarter second carried. At the rate 10 that is 10 * 1.5 + 0.25 =
// 15.25 s owed: 15 s are stepped and 0.25 s stays, so NEW holds the same carry as OLD.
const std::string OLD = state_bytes(static_cast<std::int32_t>(utc(1996, 1, 15, 8, 0, 0)), 0.25f);
const std::string NEW = state_bytes(static_cast<std::int32_t>(NOW), 0.25f);
// What a run leaves when it starts counting afresh: the time is NOW and nothing is carried,
// whatever the old file owed.
const std::string BASELINE = state_bytes(static_cast<std::int32_t>(NOW), 0.0f);
// A marker, not state bytes: the test replaces it with what the file held before the run.
const std::string KEEP = "<as set up>";

struct HostileCase {
    const char* name;
    std::function<void(const Scratch&)> setup;
    std::vector<std::string> args;
    int status;
    // Its newlines count too: the test works out from them how many lines the run may print.
    std::string err;        // a fragment standard error must hold; "" means empty
    // Empty means the bytes are not compared.
    std::string state;      // the state's bytes afterwards, or KEEP
    int steps;              // clock steps answered
    std::function<void(const Scratch&)> check = {};  // anything more
    bool Invocation::*flag = nullptr;  // a switch of the run to set
    std::vector<std::string> strace = {};  // strace options, e.g. faults injected
    const char* traced = "clock_adjtime";   // the calls traced: strace injects only into those
};

void old_state(const Scratch& d) { d.write("duvavud.dat", OLD); }

// Opening a FIFO to read normally blocks until a writer comes, so a run that opened this
// carelessly would hang.
void fifo(const Scratch& d) { ASSERT_EQ(mkfifo((d.path() / "duvavud.dat").c_str(), 0644), 0); }

// The target is a usable state, so only the link itself can be the reason for a refusal.
void link_to_state_elsewhere(const Scratch& d) {
    d.write("elsewhere", OLD);
    fs::create_symlink(d.path() / "elsewhere", d.path() / "duvavud.dat");
}

// Reading the target never reaches an end of file, so a run that followed the link and read to the
// end would not finish.
void link_to_dev_zero(const Scratch& d) { fs::create_symlink("/dev/zero", d.path() / "duvavud.dat"); }

// The same endless zeros as /dev/zero, but as a device node under the state's own name: refusing
// links is not enough here. Making the node needs privilege.
void zero_device(const Scratch& d) {
    ASSERT_EQ(mknod((d.path() / "duvavud.dat").c_str(), S_IFCHR | 0644, makedev(1, 5)), 0);
}

// A save that puts a new file at one name would leave the other name with the old bytes.
void hard_linked(const Scratch& d) {
    d.write("other-name", OLD);
    fs::create_hard_link(d.path() / "other-name", d.path() / "duvavud.dat");
}

// Mode bits do not stop root, so the rows using this also set bound_by_modes.
void unreadable(const Scratch& d) {
    d.write("duvavud.dat", OLD);
    fs::permissions(d.path() / "duvavud.dat", fs::perms::none);
}

// The two ids differ from each other, so a save that swapped owner and group would show. Giving
// the file away needs privilege.
void private_and_owned(const Scratch& d) {
    d.write("duvavud.dat", OLD);
    ASSERT_EQ(chown((d.path() / "duvavud.dat").c_str(), 1234, 4321), 0);
    fs::permissions(d.path() / "duvavud.dat", fs::perms(0640));
}

void leftover_file(const Scratch& d) {
    d.write("duvavud.dat", OLD);
    d.write("duvavud.dat.new", "half");
}

// unlink cannot remove a directory, so unlike the leftover file this one stops the run.
void leftover_directory(const Scratch& d) {
    d.write("duvavud.dat", OLD);
    fs::create_directory(d.path() / "duvavud.dat.new");
}

// The record is well formed and a day old; only the size of its carry makes it damage.
void huge_carry(const Scratch& d) { d.write("duvavud.dat", state_bytes(static_cast<std::int32_t>(NOW - 86400), 1e30f)); }

void nothing(const Scratch&) {}

void state_directory(const Scratch& d) { fs::create_directory(d.path() / "duvavud.dat"); }

// symlink_status looks at the name itself and opens nothing, so this check cannot block on the
// FIFO.
void is_fifo(const Scratch& d) { EXPECT_TRUE(fs::is_fifo(fs::symlink_status(d.path() / "duvavud.dat"))); }
void is_symlink(const Scratch& d) {
    EXPECT_TRUE(fs::is_symlink(d.path() / "duvavud.dat"));
    EXPECT_EQ(d.read("elsewhere"), OLD);
}
// Two links mean both names still share one file; matching bytes alone would not prove it.
void still_linked(const Scratch& d) {
    EXPECT_EQ(fs::hard_link_count(d.path() / "duvavud.dat"), 2u);
    EXPECT_EQ(d.read("other-name"), OLD);
}
void mode_and_owner_kept(const Scratch& d) {
    struct stat st;
    ASSERT_EQ(stat((d.path() / "duvavud.dat").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_uid, 1234u);
    EXPECT_EQ(st.st_gid, 4321u);
}
// No leftover: the state and the side file every correcting run keeps.
void no_leftover(const Scratch& d) {
    EXPECT_EQ(d.names(), (std::vector<std::string>{"duvavud.clocks", "duvavud.dat"}));
}

// The same obstacle can appear twice with opposite results. With a rate, the run needs the old
// record to know what is owed, so it refuses; without one it writes a baseline, which needs
// nothing from the old file, and replaces it.
std::vector<HostileCase> cases() {
    return {
        {"fifo_is_refused_without_blocking", fifo, {"10"}, 1, "will not read duvavud.dat: it is not a regular file", "", 0, is_fifo},
        {"fifo_is_replaced_by_a_run_without_rate", fifo, {"--quiet"}, 0, "", BASELINE, 0},
        {"symlink_is_not_followed", link_to_state_elsewhere, {"10"}, 1,
         "will not read duvavud.dat: it is a symbolic link, which is never followed", "", 0, is_symlink},
        {"symlink_to_dev_zero_is_not_followed", link_to_dev_zero, {"10"}, 1, "it is a symbolic link", "", 0},
        {"character_device_is_refused", zero_device, {"10"}, 1, "will not read duvavud.dat: it is not a regular file", "", 0},
        {"hard_link_is_refused", hard_linked, {"10"}, 1,
         "will not read duvavud.dat: it has other hard links, and a save would split them", OLD, 0, still_linked},
        {"unreadable_state_is_reported_not_replaced", unreadable, {"10"}, 1, "cannot read duvavud.dat: Permission denied",
         KEEP, 0, nullptr, &Invocation::bound_by_modes},
        {"unreadable_state_is_replaced_by_a_run_without_rate", unreadable, {"--quiet"}, 0, "", BASELINE, 0, nullptr, &Invocation::bound_by_modes},
        {"mode_and_owner_survive_a_save", private_and_owned, {"10"}, 0, "", NEW, 1, mode_and_owner_kept},
        {"leftover_new_file_is_removed_first", leftover_file, {"0"}, 0, "", OLD, 0, no_leftover},
        {"leftover_directory_is_named", leftover_directory, {"10"}, 1,
         "cannot remove duvavud.dat.new, left by an earlier run: Is a directory", OLD, 0},
        {"current_directory_removed", nothing, {"10"}, 1,
         "cannot use the current directory, which was removed: No such file or directory", "", 0, nullptr, &Invocation::remove_dir_first},
        {"carry_too_large_ever_to_step_is_damage", huge_carry, {"10", "--quiet"}, 0,
         "recording a new baseline over a damaged duvavud.dat: the carried delay is a second or more", BASELINE, 0},
        // A read-only file system refuses to unlink even a name that is not there:
        // no leftover is no error.
        {"no_leftover_where_unlink_says_read_only", old_state, {"10"}, 0, "", NEW, 1, nullptr, nullptr,
         {"-e", "inject=unlinkat:error=EROFS"}, "clock_adjtime,unlinkat"},
        // A directory in the state file's place, or the leftover's: the dry run
        // foresees what the run meets.
        {"directory_at_the_state_file", state_directory, {}, 1, "cannot record <dir>/duvavud.dat: Is a directory", "", 0},
        {"dry_run_directory_at_the_state_file", state_directory, {"--dry-run"}, 1,
         "cannot record <dir>/duvavud.dat: Is a directory\ntickwise_en: dry run: a real run would stop there", "", 0},
        {"dry_run_leftover_directory", leftover_directory, {"--dry-run", "10"}, 1,
         "cannot remove duvavud.dat.new, left by an earlier run: Is a directory\ntickwise_en: dry run: a real run would stop there",
         OLD, 0},
        {"dry_run_in_read_only_directory_says_so", old_state, {"--dry-run", "10"}, 1,
         "cannot save <dir>/duvavud.dat: Permission denied (run it as root, or through the timer)\ntickwise_en: dry run: a real run would stop there", OLD, 0, nullptr, &Invocation::read_only_dir},
        {"dry_run_without_the_right_to_set_the_clock_says_so", old_state, {"--dry-run", "10"}, 1,
         "cannot set the clock: Operation not permitted\ntickwise_en: dry run: a real run would stop there", OLD, 0},
    };
}

// GoogleTest finds this by argument type and prints the row's name in place of its raw bytes.
void PrintTo(const HostileCase& k, std::ostream* os) { *os << k.name; }

class Hostile : public ::testing::TestWithParam<HostileCase> {};

TEST_P(Hostile, RefusesOrRecoversAndSaysSo) {
    const HostileCase& k = GetParam();
    Scratch dir;
    k.setup(dir);
    // Taken before the run, and only from a regular file: reading the FIFO here would block the
    // test, and following the link to /dev/zero would not end.
    const std::string before = fs::is_regular_file(fs::symlink_status(dir.path() / "duvavud.dat")) ? dir.read("duvavud.dat") : "";
    Invocation how;
    how.faketime = "1996-01-16 20:00:00.12";
    how.args = k.args;
    if (k.flag != nullptr) how = with(how, k.flag);
    how.strace_options = k.strace;
    how.traced = k.traced;
    // Left until after the setup, which has to create files in the directory first.
    if (how.read_only_dir) fs::permissions(dir.path(), fs::perms(0555));

    const Outcome o = run_tool(dir.path(), how);

    EXPECT_EQ(o.status, k.status) << o.err;
    std::string err = k.err;
    // The scratch path is known only now, so rows write "<dir>", five characters, and the first
    // one is replaced.
    if (const std::size_t at = err.find("<dir>"); at != std::string::npos) err.replace(at, 5, dir.path().string());
    if (err.empty()) {
        EXPECT_EQ(o.err, "");
    } else {
        EXPECT_NE(o.err.find(err), std::string::npos) << o.err;
    }
    // A fragment without a newline allows exactly one line, and a dry run's fragment with one
    // newline allows two, so extra messages fail even when the fragment is found.
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), err.empty() ? 0 : 1 + std::count(err.begin(), err.end(), '\n'))
        << o.err;
    // With the directory removed there is no state left to look at.
    if (!how.remove_dir_first) {
        fs::permissions(dir.path(), fs::perms::owner_all, fs::perm_options::add);
        const std::string expected = k.state == KEEP ? before : k.state;
        // Rows with a FIFO, link, device or directory at the name expect "", which keeps the test
        // from reading it; their check, where given, looks at it instead.
        if (!expected.empty()) {
            EXPECT_EQ(dir.read("duvavud.dat"), expected);
        }
        // A leftover directory may remain, since the run can only name it; a regular side file may
        // not.
        EXPECT_FALSE(dir.exists("duvavud.dat.new") && fs::is_regular_file(dir.path() / "duvavud.dat.new"));
    }
    EXPECT_EQ(steps(o), k.steps) << o.trace;
    if (k.check) k.check(dir);
}

// The row names become part of the test names, so they must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Table, Hostile, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The directory's lock, held by the test as any local user could hold it.
class Lock : public ::testing::Test {
protected:
    void SetUp() override {
        dir.write("duvavud.dat", OLD);
        held = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
        // A flock lock belongs to this open of the directory, so a run that opens the directory
        // itself conflicts with it.
        ASSERT_EQ(flock(held, LOCK_EX), 0);
        how.faketime = "1996-01-16 20:00:00.12";
        how.args = {"10"};
    }
    // Closing also ends the lock where a test has not released it.
    void TearDown() override { close(held); }

    Scratch dir;
    int held = -1;
    Invocation how;
};

// The run waits, touching nothing, and goes on once the lock is released.
TEST_F(Lock, ARunWaitsForAHeldLockAndThenCompletes) {
    // run_tool returns only when the run has ended, so it needs its own thread while this one
    // holds the lock. Without the async policy the call could be deferred, and wait_for would not
    // report a timeout.
    auto run = std::async(std::launch::async, [&] { return run_tool(dir.path(), how); });

    // Two seconds lies between the one second after which the run says it is waiting and the ten
    // after which it gives up.
    EXPECT_EQ(run.wait_for(std::chrono::seconds(2)), std::future_status::timeout);
    EXPECT_EQ(dir.read("duvavud.dat"), OLD);
    // Neither a new state file nor duvavud.clocks may appear before the lock is obtained.
    EXPECT_EQ(dir.names(), std::vector<std::string>{"duvavud.dat"});
    flock(held, LOCK_UN);

    const Outcome o = run.get();
    EXPECT_EQ(o.status, 0) << o.err;
    // Two seconds held: said once, as the wait passed a second.
    EXPECT_EQ(o.err, "tickwise_en: waiting for another tickwise run to finish in " + dir.path().string() + "\n");
    EXPECT_EQ(steps(o), 1);
    EXPECT_EQ(dir.read("duvavud.dat"), NEW);
}

TEST_F(Lock, ARunGivesUpOnALockHeldTooLong) {
    // A steady clock, so changes to the host's time cannot distort the measured wait.
    const auto start = std::chrono::steady_clock::now();
    const Outcome o = run_tool(dir.path(), how);
    const auto waited = std::chrono::steady_clock::now() - start;

    // Only a lower bound: a busy host may make the run take longer.
    EXPECT_GE(waited, std::chrono::seconds(10)) << "the wait the give-up line names";
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "tickwise_en: waiting for another tickwise run to finish in " + dir.path().string() + "\n"
                     "tickwise_en: cannot lock " + dir.path().string() + ": another process has held its lock for 10 s\n");
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(steps(o), 0);
    EXPECT_EQ(dir.read("duvavud.dat"), OLD);
}

}  // namespace
}  // namespace tickwise::testing
