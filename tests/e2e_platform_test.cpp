// The platform layer through the built editions: the hardware clock's device
// node as the packaged unit meets it, read-only to a run that holds neither
// CAP_DAC_OVERRIDE nor write permission, only the right to set the time.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "harness.h"

namespace tickwise::testing {
namespace {

const std::int64_t NOW = utc(1996, 1, 16, 20, 0, 0);
const std::string OWED_15 = state_bytes(static_cast<std::int32_t>(NOW - 129600), 0.25f);  // 15.25 s at 10 s a day
const char* const T0 = "1996-01-16 20:00:00.12";

struct NodeCase {
    const char* name;
    std::filesystem::perms mode;  // the stand-in node's
    bool dry_run;
    int status;
    std::string err;
    bool set;  // RTC_SET_TIME reached the device
};

const std::string CANNOT_OPEN =
    "tickwise_en: cannot open the hardware clock /dev/rtc: Permission denied "
    "(the correction will not survive a power-off)\n";

std::vector<NodeCase> node_cases() {
    using std::filesystem::perms;
    const perms read_only = perms::owner_read | perms::group_read | perms::others_read;
    return {
        {"read_only_node_is_set", read_only, false, 0, "", true},
        {"read_only_node_in_a_dry_run", read_only, true, 0,
         "tickwise_en: dry run: would save duvavud.dat and step the clock by 15 s\n"
         "tickwise_en: dry run: would set the hardware clock /dev/rtc to 1996-01-16 20:00:15 UTC\n",
         false},
        // The modes bind here: a node the run may not even read is refused.
        {"unreadable_node", perms::none, false, 1, CANNOT_OPEN, false},
    };
}

void PrintTo(const NodeCase& k, std::ostream* os) { *os << k.name; }

class HardwareClockNode : public ::testing::TestWithParam<NodeCase> {};

TEST_P(HardwareClockNode, NeedsNoWritePermission) {
    const NodeCase& k = GetParam();
    Scratch dir, device;
    dir.write("duvavud.dat", OWED_15);
    device.write("rtc", "");
    std::filesystem::permissions(device.path() / "rtc", k.mode);
    Invocation how;
    how.args = k.dry_run ? std::vector<std::string>{"--dry-run", "10"} : std::vector<std::string>{"10"};
    how.faketime = T0;
    how.bound_by_modes = true;
    how.claim_clock_right = k.dry_run;
    how.rtc = (device.path() / "rtc").string();
    how.adjtime = (device.path() / "adjtime").string();  // none: UTC
    // The stand-in is a plain file: strace answers the write to it, and the sleep before.
    how.traced = "clock_adjtime,ioctl,clock_nanosleep";
    how.strace_options = {"-e", "inject=ioctl:retval=0", "-e", "inject=clock_nanosleep:retval=0"};

    const Outcome o = run_tool(dir.path(), how);

    EXPECT_EQ(o.status, k.status);
    EXPECT_EQ(o.err, k.err);
    EXPECT_EQ(steps(o), k.dry_run ? 0 : 1) << o.trace;
    EXPECT_EQ(o.trace.find(", RTC_SET_TIME, {tm_sec=") != std::string::npos, k.set) << o.trace;
}

INSTANTIATE_TEST_SUITE_P(Table, HardwareClockNode, ::testing::ValuesIn(node_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tickwise::testing
