// Breaks the real binary on purpose: each system call of the save path and
// the clock call fails or is killed, one case at a time. Whatever happens the
// state file is the old record or the new one, whole; the clock is stepped
// only once the new record is saved, and at most once over this run and the
// next; a failure is one line on standard error and a non-zero exit; and no
// stray file outlives the next run.

#include <gtest/gtest.h>

#include <barrier>
#include <regex>
#include <sstream>
#include <thread>

#include "harness.h"

namespace tickwise::testing {
namespace {

const std::int64_t NOW = utc(1996, 1, 16, 20, 0, 0);
const std::string OLD = state_bytes(static_cast<std::int32_t>(NOW - 129600), 0.25f);
const std::string NEW = state_bytes(static_cast<std::int32_t>(NOW), 0.25f);
const std::string BASELINE = state_bytes(static_cast<std::int32_t>(NOW), 0.0f);
const char* const T0 = "1996-01-16 20:00:00.12";
const char* const SAVE_PATH_CALLS = "clock_adjtime,openat,write,fsync,close,renameat";
constexpr int KILLED = 128 + 9;

enum class Left { Old, New, Baseline };

struct FaultCase {
    const char* name;
    bool correcting;      // a due correcting run, else a recording run
    const char* syscall;  // the call to break
    const char* which;    // a pattern picking it in a trace with paths shown (-y)
    const char* fault;    // strace's inject action
    Left left;            // the state file afterwards
    int status;
    const char* err;      // the one line on standard error, without the program name
    std::vector<std::string> more = {};  // further strace options
};

const char* const NEW_FILE = R"("duvavud\.dat\.new"|duvavud\.dat\.new>)";
const char* const CLOCKS_NEW_FILE = R"("duvavud\.clocks\.new"|duvavud\.clocks\.new>)";
const char* const DIR_FD = R"(^\d+ +fsync\(\d+</[^>]*tickwise-run-[^/>]*>\))";

std::vector<FaultCase> cases() {
    return {
        {"create_fails", true, "openat", NEW_FILE, "error=EACCES", Left::Old, 1, "cannot save <dir>/duvavud.dat: Permission denied (run it as root, or through the timer)"},
        {"write_fails", true, "write", NEW_FILE, "error=ENOSPC", Left::Old, 1, "cannot save <dir>/duvavud.dat: No space left on device"},
        {"fsync_fails", true, "fsync", NEW_FILE, "error=EIO", Left::Old, 1, "cannot save <dir>/duvavud.dat: Input/output error"},
        {"close_fails", true, "close", NEW_FILE, "error=EIO", Left::Old, 1, "cannot save <dir>/duvavud.dat: Input/output error"},
        {"rename_fails", true, "renameat", NEW_FILE, "error=EIO", Left::Old, 1, "cannot save <dir>/duvavud.dat: Input/output error"},
        // After the rename: the old record is put back.
        {"directory_flush_fails", true, "fsync", DIR_FD, "error=EIO", Left::Old, 1, "cannot save <dir>/duvavud.dat: Input/output error"},
        {"directory_flush_and_restore_fail", true, "fsync", DIR_FD, "error=EIO", Left::New, 1,
         "cannot save <dir>/duvavud.dat: Input/output error (and cannot put the old record back: Input/output error; "
         "duvavud.dat holds the new one, so this correction is lost)",
         {"-e", "inject=renameat:error=EIO:when=2"}},
        // The side file, saved after the state file: the old record is put back.
        {"side_file_write_fails", true, "write", CLOCKS_NEW_FILE, "error=ENOSPC", Left::Old, 1, "cannot save <dir>/duvavud.clocks: No space left on device"},
        {"clock_refused", true, "clock_adjtime", "clock_adjtime", "error=EINVAL", Left::Old, 1, "cannot set the clock: Invalid argument"},
        // The clock refuses and the old record cannot be put back: the delay is lost, never applied twice.
        {"clock_refused_and_restore_fails", true, "clock_adjtime", "clock_adjtime", "error=EINVAL", Left::New, 1,
         "cannot set the clock: Invalid argument (and cannot put the old record back: Input/output error; "
         "duvavud.dat holds the new one, so this correction is lost)",
         {"-e", "inject=renameat:error=EIO:when=3"}},  // after the state file's and the side file's saves
        {"killed_at_create", true, "openat", NEW_FILE, "signal=KILL", Left::Old, KILLED, ""},
        {"killed_at_write", true, "write", NEW_FILE, "signal=KILL", Left::Old, KILLED, ""},
        {"killed_at_fsync", true, "fsync", NEW_FILE, "signal=KILL", Left::Old, KILLED, ""},
        {"killed_at_close", true, "close", NEW_FILE, "signal=KILL", Left::Old, KILLED, ""},
        {"killed_at_rename", true, "renameat", NEW_FILE, "signal=KILL", Left::Old, KILLED, ""},
        {"killed_at_directory_flush", true, "fsync", DIR_FD, "signal=KILL", Left::New, KILLED, ""},
        {"killed_at_clock", true, "clock_adjtime", "clock_adjtime", "signal=KILL", Left::New, KILLED, ""},
        {"record_write_fails", false, "write", NEW_FILE, "error=ENOSPC", Left::Old, 1, "cannot record <dir>/duvavud.dat: No space left on device"},
        {"record_rename_fails", false, "renameat", NEW_FILE, "error=EXDEV", Left::Old, 1, "cannot record <dir>/duvavud.dat: Invalid cross-device link"},
        // The new baseline is in place but may not last a crash: said, not undone.
        {"record_directory_flush_fails", false, "fsync", DIR_FD, "error=EIO", Left::Baseline, 1, "cannot record <dir>/duvavud.dat: Input/output error"},
        {"record_killed_at_fsync", false, "fsync", NEW_FILE, "signal=KILL", Left::Old, KILLED, ""},
    };
}

void PrintTo(const FaultCase& k, std::ostream* os) { *os << k.name; }

// Which occurrence of the system call, counted as strace's when= counts, the pattern picks.
int occurrence(const std::string& trace, const std::string& syscall, const std::string& which) {
    const std::regex call("^\\d+ +" + syscall + "(64)?\\(");  // 32-bit builds: clock_adjtime64
    const std::regex pick(which);
    std::istringstream lines(trace);
    int n = 0;
    for (std::string line; std::getline(lines, line);) {
        if (!std::regex_search(line, call)) continue;
        ++n;
        if (std::regex_search(line, pick)) return n;
    }
    return 0;
}

class Faults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(Faults, LeaveOldOrNewRecordAndStepAtMostOnce) {
    const FaultCase& k = GetParam();
    Invocation how;
    how.faketime = T0;
    if (k.correcting) how.args = {"10"};

    // A clean run first, with paths shown, to find the call to break.
    Scratch probe;
    probe.write("duvavud.dat", OLD);
    Invocation traced = how;
    traced.traced = SAVE_PATH_CALLS;
    traced.strace_options = {"-y"};
    const int when = occurrence(run_tool(probe.path(), traced).trace, k.syscall, k.which);
    ASSERT_GT(when, 0) << "no " << k.syscall << " call matches " << k.which;

    Scratch dir;
    dir.write("duvavud.dat", OLD);
    Invocation broken = how;
    broken.traced = SAVE_PATH_CALLS;  // strace injects only into calls it traces
    broken.answer_clock = std::string(k.syscall) != "clock_adjtime";
    broken.strace_options = {"-e", "inject=" + std::string(k.syscall) + ":" + k.fault + ":when=" + std::to_string(when)};
    broken.strace_options.insert(broken.strace_options.end(), k.more.begin(), k.more.end());
    const Outcome o = run_tool(dir.path(), broken);

    EXPECT_EQ(o.status, k.status) << "inject when=" << when << "\n" << o.trace;
    std::string err = k.err[0] ? "tickwise_en: " + std::string(k.err) + "\n" : "";
    if (const std::size_t at = err.find("<dir>"); at != std::string::npos) err.replace(at, 5, dir.path().string());
    EXPECT_EQ(o.err, err);
    const std::string expected = k.left == Left::Old ? OLD : k.correcting ? NEW : BASELINE;
    EXPECT_EQ(dir.read("duvavud.dat"), expected);
    EXPECT_EQ(steps(o), 0) << o.trace;
    if (k.status != KILLED) {
        EXPECT_EQ(dir.names(), std::vector<std::string>{"duvavud.dat"});
    }

    // The next run cleans up, and applies the correction only if it is still
    // owed; it keeps the side file, as every correcting run does.
    how.args = {"10"};
    const Outcome next = run_tool(dir.path(), how);
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(next.err, "");
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"duvavud.clocks", "duvavud.dat"}));
    EXPECT_EQ(steps(next), k.left == Left::Old ? 1 : 0) << next.trace;
    EXPECT_EQ(dir.read("duvavud.dat"), k.left == Left::Baseline ? BASELINE : NEW);
}

INSTANTIATE_TEST_SUITE_P(Table, Faults, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Concurrency, EightRunsAtOnceStepTheClockOnce) {
    constexpr int RUNS = 8;
    Scratch dir;
    dir.write("duvavud.dat", OLD);
    Invocation how;
    how.faketime = T0;
    how.args = {"10"};
    std::vector<Outcome> outcomes(RUNS);
    std::barrier start(RUNS);
    std::vector<std::thread> runs;
    for (int i = 0; i < RUNS; ++i)
        runs.emplace_back([&, i] {
            start.arrive_and_wait();
            outcomes[i] = run_tool(dir.path(), how);
        });
    for (auto& t : runs) t.join();

    int total_steps = 0;
    for (const Outcome& o : outcomes) {
        EXPECT_EQ(o.status, 0) << o.err;
        total_steps += steps(o);
        ASSERT_EQ(o.clock_calls.size(), std::size_t(steps(o)));
    }
    EXPECT_EQ(total_steps, 1);
    EXPECT_EQ(dir.read("duvavud.dat"), NEW);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"duvavud.clocks", "duvavud.dat"}));
}

}  // namespace
}  // namespace tickwise::testing
