// Two rates end to end: the side file beside duvavud.dat, byte for byte, the
// time divided on the frozen monotonic clock, the boot id read through a
// stand-in, and one rate with a warning where the side file cannot be trusted.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <bit>

#include "core/clocks_file.h"
#include "harness.h"

namespace tickwise::testing {
namespace {

namespace fs = std::filesystem;

const std::int64_t NOW = utc(1996, 1, 16, 20, 0, 0);
const std::int32_t LAST = static_cast<std::int32_t>(utc(1996, 1, 15, 8, 0, 0));  // 1.5 days before
const std::int32_t NOW32 = static_cast<std::int32_t>(NOW);
constexpr std::int64_t NS = 1'000'000'000;
const char* const T0 = "1996-01-16 20:00:00.12";
const std::string BOOT_A_TEXT = "01020300-0000-0000-0000-0000000000aa\n";
const std::string BOOT_B_TEXT = "09090900-0000-0000-0000-0000000000bb\n";
const BootId BOOT_A{1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xaa};
const BootId BOOT_B{9, 9, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xbb};
const std::string EXAMPLE = state_bytes(LAST, 0.25f);

// The English report up to the summary row, at the example's times.
std::string head(const std::string& delay, const std::string& total) {
    return "    *--- Tickwise clock drift corrector ---* \n\n\n"
           " Steps a slow clock forward by the seconds it has lost\n"
           "Last Update Mon Jan 15 08:00:00 1996\n\n"
           "Now ------- Tue Jan 16 20:00:00 1996\n\n"
           "Difference  129600.000000\n"
           "Delay ----- " + delay + "\n\n"
           "Delay " + delay + " Delayed 0.250000 Accumulated " + total + " ";
}

std::string bytes_of(const ClocksRecord& r) {
    const ClocksBytes b = encode_clocks(r);
    return {b.begin(), b.end()};
}

ClocksRecord side(BootId id, std::int64_t monotonic, std::string_view paired = EXAMPLE) {
    ClocksRecord r;
    std::copy(paired.begin(), paired.end(), r.paired.begin());
    r.boot.id = id;
    r.boot.monotonic = monotonic;
    r.boot.boottime = monotonic;
    r.stepped_total = 40;
    return r;
}

// What a run leaves: at the present, on boot `id`.
ClocksRecord left(BootId id, std::int64_t monotonic, std::string_view paired, std::int64_t running, std::int64_t stepped,
                  std::int64_t stepped_total, double measured = 0.0) {
    ClocksRecord r = side(id, monotonic, paired);
    r.realtime = NOW * NS + 120'000'000;
    r.running = running;
    r.measured = measured;
    r.stepped = stepped;
    r.stepped_total = stepped_total;
    return r;
}

struct TwoRatesCase {
    const char* name;
    std::vector<std::string> args = {};
    std::optional<std::string> state = {};   // duvavud.dat before; none: no file
    std::optional<std::string> clocks = {};  // duvavud.clocks before; none: no file
    std::string boot_id = BOOT_A_TEXT;    // the boot id file's text, or "none"
    std::int64_t monotonic = 0;           // seconds, now
    int status = 0;
    std::string out = {};
    std::string err = {};
    std::string state_after = {};
    std::optional<std::string> clocks_after = {};  // none: no side file
    int steps = 0;
    bool clocks_link = false;  // duvavud.clocks is a symbolic link to the bytes
    std::string rtc_time = {};  // an RTC there, read as this UTC second at first, set without a wait; none: no RTC
};

void PrintTo(const TwoRatesCase& k, std::ostream* os) { *os << k.name; }

const std::string AFTER_15 = state_bytes(NOW32, 0.25f);
const std::string AFTER_17_13 = state_bytes(NOW32, std::bit_cast<float>(0x3E051E80u));  // 17.13 s owed, 17 stepped
const std::string ONE_RATE_WARNING_TAIL =
    ": this run counts all the time since the last correction at the first rate, and writes the file anew\n";

std::vector<TwoRatesCase> cases() {
    const std::string step_15 = head("15.000000", "15.250000") + "\nBefore 20:0:0:12 Now 20:0:15:12 ";
    return {
        // The first run records the baseline and starts the side file.
        {.name = "first_run", .args = {"10:2", "--quiet"}, .monotonic = 500, .state_after = state_bytes(NOW32, 0.0f),
         .clocks_after = bytes_of(left(BOOT_A, 500 * NS, state_bytes(NOW32, 0.0f), 0, 0, 0))},
        // One boot throughout: all of it running, as at one rate.
        {.name = "same_boot", .args = {"10:2"}, .state = EXAMPLE, .clocks = bytes_of(side(BOOT_A, 1000 * NS)),
         .monotonic = 1000 + 129600, .out = step_15, .state_after = AFTER_15,
         .clocks_after = bytes_of(left(BOOT_A, 130600 * NS, AFTER_15, 0, 15, 55)), .steps = 1},
        // Booted 10 h ago: 10 h at 10 s a day, the other 26 h at the RTC's 2 s a day.
        {.name = "after_a_power_off", .args = {"10:2"}, .state = EXAMPLE, .clocks = bytes_of(side(BOOT_A, 1000 * NS)),
         .boot_id = BOOT_B_TEXT, .monotonic = 36000,
         .out = head("6.333333", "6.583333") + "\nBefore 20:0:0:12 Now 20:0:6:12 ",
         .state_after = state_bytes(NOW32, std::bit_cast<float>(0x3F155558u)),
         .clocks_after = bytes_of(left(BOOT_B, 36000 * NS, state_bytes(NOW32, std::bit_cast<float>(0x3F155558u)), 0, 6, 46)),
         .steps = 1},
        // An RTC that gains: the clock is ahead after the night, nothing is stepped back.
        {.name = "ahead_after_a_power_off", .args = {"10:-20"}, .state = EXAMPLE, .clocks = bytes_of(side(BOOT_A, 1000 * NS)),
         .boot_id = BOOT_B_TEXT, .monotonic = 36000, .out = head("-17.500000", "-17.250000"), .state_after = EXAMPLE,
         .clocks_after = bytes_of(left(BOOT_B, 36000 * NS, EXAMPLE, 36000 * NS, 0, 40))},
        // A side file that cannot be trusted: one warning, one rate, a new side file.
        {.name = "side_file_missing", .args = {"10:2"}, .state = EXAMPLE, .monotonic = 36000, .out = step_15,
         .err = "tickwise_en: warning: duvavud.clocks is missing" + ONE_RATE_WARNING_TAIL, .state_after = AFTER_15,
         .clocks_after = bytes_of(left(BOOT_A, 36000 * NS, AFTER_15, 0, 15, 15)), .steps = 1},
        {.name = "side_file_of_another_record", .args = {"10:2"}, .state = EXAMPLE,
         .clocks = bytes_of(side(BOOT_A, 1000 * NS, state_bytes(LAST, 0.5f))), .boot_id = BOOT_B_TEXT, .monotonic = 36000,
         .out = step_15, .err = "tickwise_en: warning: duvavud.clocks belongs to another duvavud.dat" + ONE_RATE_WARNING_TAIL,
         .state_after = AFTER_15, .clocks_after = bytes_of(left(BOOT_B, 36000 * NS, AFTER_15, 0, 15, 55)), .steps = 1},
        {.name = "side_file_damaged", .args = {"10:2"}, .state = EXAMPLE, .clocks = std::string(92, 'x'), .monotonic = 36000,
         .out = step_15, .err = "tickwise_en: warning: duvavud.clocks is damaged" + ONE_RATE_WARNING_TAIL,
         .state_after = AFTER_15, .clocks_after = bytes_of(left(BOOT_A, 36000 * NS, AFTER_15, 0, 15, 15)), .steps = 1},
        // No boot id to tell boots apart: one rate, no side file.
        {.name = "no_boot_id", .args = {"10:2"}, .state = EXAMPLE, .boot_id = "none", .monotonic = 36000, .out = step_15,
         .err = "tickwise_en: warning: cannot read this boot's id: No such file or directory: "
                "this run counts all the time at the first rate\n",
         .state_after = AFTER_15, .steps = 1},
        // A link in the side file's place is refused, as at the state file's.
        {.name = "side_file_is_a_link", .args = {"10:2"}, .state = EXAMPLE, .clocks = bytes_of(side(BOOT_A, 1000 * NS)),
         .monotonic = 36000, .status = 1,
         .err = "tickwise_en: will not read duvavud.clocks: it is a symbolic link, which is never followed\n",
         .state_after = EXAMPLE, .clocks_after = bytes_of(side(BOOT_A, 1000 * NS)), .clocks_link = true},
        // One rate keeps the side file too, and counts its time as it always has.
        {.name = "one_rate_same_boot", .args = {"10"}, .state = EXAMPLE, .clocks = bytes_of(side(BOOT_A, 1000 * NS)),
         .monotonic = 1000 + 129600, .out = step_15, .state_after = AFTER_15,
         .clocks_after = bytes_of(left(BOOT_A, 130600 * NS, AFTER_15, 0, 15, 55)), .steps = 1},
        // A new boot: the RTC reads 20:00:01 and turns to :02 as the clock
        // reads 20:00:00.12, so the boot left the clock 1.88 s behind; made up.
        {.name = "one_rate_at_a_new_boot_makes_up_the_measure", .args = {"10"}, .state = EXAMPLE,
         .clocks = bytes_of(side(BOOT_A, 1000 * NS)), .boot_id = BOOT_B_TEXT, .monotonic = 36000,
         .out = head("16.879999", "17.129999") + "\nBefore 20:0:0:12 Now 20:0:17:12 ",
         .state_after = AFTER_17_13,
         .clocks_after = bytes_of(left(BOOT_B, 36000 * NS, AFTER_17_13, 0, 17, 57)), .steps = 1,
         .rtc_time = "1996-01-16 20:00:01"},
        // No side file yet (the first run after an upgrade): one rate as ever, and nothing said.
        {.name = "one_rate_side_file_missing", .args = {"10"}, .state = EXAMPLE, .monotonic = 36000, .out = step_15,
         .state_after = AFTER_15, .clocks_after = bytes_of(left(BOOT_A, 36000 * NS, AFTER_15, 0, 15, 15)), .steps = 1},
        {.name = "one_rate_side_file_damaged", .args = {"10"}, .state = EXAMPLE, .clocks = std::string(92, 'x'),
         .monotonic = 36000, .out = step_15,
         .err = "tickwise_en: warning: duvavud.clocks is damaged: this run leaves out what the boots since the last "
                "correction lost, and writes the file anew\n",
         .state_after = AFTER_15, .clocks_after = bytes_of(left(BOOT_A, 36000 * NS, AFTER_15, 0, 15, 15)), .steps = 1},
        {.name = "one_rate_no_boot_id", .args = {"10"}, .state = EXAMPLE, .boot_id = "none", .monotonic = 36000,
         .out = step_15, .state_after = AFTER_15, .steps = 1},
    };
}

class TwoRates : public ::testing::TestWithParam<TwoRatesCase> {};

TEST_P(TwoRates, DivideTheTimeAndKeepTheSideFile) {
    const TwoRatesCase& k = GetParam();
    Scratch dir, stand_in;
    if (k.state) dir.write("duvavud.dat", *k.state);
    if (k.clocks && k.clocks_link) {
        stand_in.write("clocks", *k.clocks);
        fs::create_symlink(stand_in.path() / "clocks", dir.path() / "duvavud.clocks");
    } else if (k.clocks) {
        dir.write("duvavud.clocks", *k.clocks);
    }
    Invocation how;
    how.args = k.args;
    how.faketime = T0;
    if (k.boot_id == "none") {
        how.boot_id = "none";
    } else {
        stand_in.write("boot_id", k.boot_id);
        how.boot_id = (stand_in.path() / "boot_id").string();
    }
    how.monotonic = std::to_string(k.monotonic);
    how.boottime = std::to_string(k.monotonic);
    if (!k.rtc_time.empty()) {
        stand_in.write("rtc", "");
        how.rtc = (stand_in.path() / "rtc").string();
        how.rtc_time = k.rtc_time;
        how.adjtime = (stand_in.path() / "adjtime").string();  // none: UTC
        how.traced = "clock_adjtime,clock_nanosleep";
        how.strace_options = {"-e", "inject=clock_nanosleep:retval=0"};
    }

    const Outcome o = run_tool(dir.path(), how);

    EXPECT_EQ(o.status, k.status);
    EXPECT_EQ(o.out, k.out);
    std::string err = k.err;
    if (k.args.size() == 1 && !k.state) err = "tickwise_en: recorded a new baseline in " + dir.path().string() + "/duvavud.dat\n";
    EXPECT_EQ(o.err, err);
    EXPECT_EQ(dir.read("duvavud.dat"), k.state_after);
    if (k.clocks_link) {
        EXPECT_TRUE(fs::is_symlink(dir.path() / "duvavud.clocks"));
        EXPECT_EQ(stand_in.read("clocks"), *k.clocks_after);
    } else if (k.clocks_after) {
        EXPECT_EQ(dir.read("duvavud.clocks"), *k.clocks_after);
    } else {
        EXPECT_FALSE(dir.exists("duvavud.clocks"));
    }
    EXPECT_EQ(steps(o), k.steps) << o.trace;
}

INSTANTIATE_TEST_SUITE_P(Table, TwoRates, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tickwise::testing

namespace tickwise::testing {
namespace {

Invocation two_rate_run(const Scratch& stand_in, std::vector<std::string> args, std::int64_t monotonic) {
    Invocation how;
    how.args = std::move(args);
    how.faketime = T0;
    stand_in.write("boot_id", BOOT_A_TEXT);
    how.boot_id = (stand_in.path() / "boot_id").string();
    how.monotonic = how.boottime = std::to_string(monotonic);
    return how;
}

// A colon with nothing after it is no second rate; a dry run that is not due
// still says what it would keep; a leftover of the side file is named.
TEST(TwoRatesEdges, AreSaidAsWhatTheyAre) {
    Scratch dir, stand_in;
    dir.write("duvavud.dat", EXAMPLE);
    Outcome o = run_tool(dir.path(), two_rate_run(stand_in, {"10:"}, 1000));
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err, "tickwise_en: no second rate after the colon: '10:'\nTry 'tickwise_en --help' for more information.\n");

    dir.write("duvavud.clocks", bytes_of(side(BOOT_A, 1000 * NS)));
    o = run_tool(dir.path(), two_rate_run(stand_in, {"--dry-run", "0.1:0.1"}, 1000 + 129600));
    EXPECT_EQ(o.status, 0);
    // No RTC here: none is promised.
    EXPECT_EQ(o.err, "tickwise_en: dry run: nothing is due: would save duvavud.clocks (there is no hardware clock to set)\n");
    EXPECT_EQ(dir.read("duvavud.clocks"), bytes_of(side(BOOT_A, 1000 * NS)));

    fs::create_directory(dir.path() / "duvavud.clocks.new");
    o = run_tool(dir.path(), two_rate_run(stand_in, {"10:2"}, 1000 + 129600));
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "tickwise_en: cannot remove duvavud.clocks.new, left by an earlier run: Is a directory\n");
    EXPECT_EQ(dir.read("duvavud.dat"), EXAMPLE);
}

}  // namespace
}  // namespace tickwise::testing
