// The hardware clock, end to end: what a run would write and in which time,
// how long it sleeps before the write, and what it does when the device is
// missing, cannot be opened or refuses the write. A file of the test's stands
// for /dev/rtc, and another for /etc/adjtime; the host's are never reached.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_common.h"

namespace tickwise::testing::e2e {
namespace {

struct HardwareClockExpected {
    int status = 0;
    std::string err = {};            // exact
    const char* written = nullptr;  // the sleep before the write and the time written, when checked
};

// A run at 10 s a day, with 0.25 s carried: a 15 s step.
struct HardwareClockCase {
    const char* name = nullptr;
    const char* tz = "UTC";
    const char* faketime = T0;
    std::int64_t last_update = NOW - 129600;  // 1.5 days before the present
    const char* adjtime = nullptr;            // nullptr: no /etc/adjtime
    bool dry_run = false;
    bool answer_ioctl = false;  // strace answers the RTC's ioctl; else a plain file refuses it
    int open_error = 0;         // every open of /dev/rtc* fails with it
    HardwareClockExpected expect = {};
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
const std::int64_t DAY_AND_A_HALF = 129600;
const std::string STEPS_15 = "tickwise_en: dry run: would save duvavud.dat and step the clock by 15 s\n";
const std::string WOULD_SET = "tickwise_en: dry run: would set the hardware clock /dev/rtc to ";
const std::string LOST = " (the correction will not survive a power-off)\n";

// A dry run says what it would write, in the time /etc/adjtime names.
std::vector<HardwareClockCase> times() {
    return {
        {.name = "utc",
         .dry_run = true,
         .expect = {.status = 0, .err = STEPS_15 + WOULD_SET + "1996-01-16 20:00:15 UTC\n"}},
        {.name = "utc_said_so",
         .tz = "America/New_York",
         .faketime = "1996-01-16 15:00:00.12",
         .adjtime = "0.0 0 0.0\n0\nUTC\n",
         .dry_run = true,
         .expect = {.status = 0, .err = STEPS_15 + WOULD_SET + "1996-01-16 20:00:15 UTC\n"}},
        {.name = "local",
         .tz = "America/New_York",
         .faketime = "1996-01-16 15:00:00.12",
         .adjtime = LOCAL,
         .dry_run = true,
         .expect = {.status = 0, .err = STEPS_15 + WOULD_SET + "1996-01-16 15:00:15 local time\n"}},
        {.name = "local_across_midnight",
         .tz = "Europe/Madrid",
         .faketime = "1996-01-16 23:59:50",
         .last_update = utc(1996, 1, 16, 22, 59, 50) - DAY_AND_A_HALF,
         .adjtime = LOCAL,
         .dry_run = true,
         .expect = {.status = 0, .err = STEPS_15 + WOULD_SET + "1996-01-17 00:00:05 local time\n"}},
        // 02:00 CET springs to 03:00 CEST: the second after 01:59:59 is 03:00:00.
        {.name = "local_into_summer_time",
         .tz = "Europe/Madrid",
         .faketime = "2026-03-29 01:59:45",
         .last_update = utc(2026, 3, 29, 0, 59, 45) - DAY_AND_A_HALF,
         .adjtime = LOCAL,
         .dry_run = true,
         .expect = {.status = 0, .err = STEPS_15 + WOULD_SET + "2026-03-29 03:00:00 local time\n"}},
    };
}

// The stand-in is no character device, so it is taken for rtc_cmos, which counts
// on 0.5 s after a write. The faked clock stands still through the injected step.
std::vector<HardwareClockCase> writes() {
    return {
        {.name = "written",
         .answer_ioctl = true,
         .expect = {.status = 0, .written = "slept 380000000 ns\nwrote 1996-01-16 20:00:00\n"}},
        {.name = "written_from_the_whole_second",
         .faketime = "1996-01-16 20:00:00.00",
         .answer_ioctl = true,
         .expect = {.status = 0, .written = "slept 500000000 ns\nwrote 1996-01-16 20:00:00\n"}},
        {.name = "written_for_the_next_second",
         .faketime = "1996-01-16 20:00:00.75",
         .answer_ioctl = true,
         .expect = {.status = 0, .written = "slept 750000000 ns\nwrote 1996-01-16 20:00:01\n"}},
        {.name = "written_from_the_last_hundredth",
         .faketime = "1996-01-16 20:00:00.99",
         .answer_ioctl = true,
         .expect = {.status = 0, .written = "slept 510000000 ns\nwrote 1996-01-16 20:00:01\n"}},
    };
}

std::vector<HardwareClockCase> failures() {
    return {
        // No RTC (no node, no driver, no device behind the node): nothing more is said.
        {.name = "no_node", .answer_ioctl = true, .open_error = ENOENT, .expect = {.status = 0}},
        {.name = "no_driver", .answer_ioctl = true, .open_error = ENODEV, .expect = {.status = 0}},
        {.name = "no_device", .answer_ioctl = true, .open_error = ENXIO, .expect = {.status = 0}},
        // An RTC that is there but cannot be opened: the step would be lost at the next power-off.
        {.name = "open_denied",
         .answer_ioctl = true,
         .open_error = EACCES,
         .expect = {.status = 1,
                    .err = "tickwise_en: cannot open the hardware clock /dev/rtc: Permission denied" + LOST}},
        {.name = "open_not_permitted",
         .answer_ioctl = true,
         .open_error = EPERM,
         .expect = {.status = 1,
                    .err = "tickwise_en: cannot open the hardware clock /dev/rtc: Operation not permitted" + LOST}},
        // The dry run meets the same refusal, after the save and the step it would make.
        {.name = "dry_run_open_denied",
         .dry_run = true,
         .answer_ioctl = true,
         .open_error = EACCES,
         .expect = {.status = 1,
                    .err = "tickwise_en: cannot open the hardware clock /dev/rtc: Permission denied" + LOST +
                           "tickwise_en: dry run: a real run would save duvavud.dat and step the clock by 15 s, "
                           "then stop there; nothing was changed\n"}},
        {.name = "open_fails",
         .answer_ioctl = true,
         .open_error = EIO,
         .expect = {.status = 1,
                    .err = "tickwise_en: cannot open the hardware clock /dev/rtc: Input/output error" + LOST}},
        // The step and the record stay: they are right.
        {.name = "refused",
         .expect = {.status = 1,
                    .err = "tickwise_en: cannot set the hardware clock /dev/rtc: Inappropriate ioctl for device" +
                           LOST}},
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

    EXPECT_EQ(o.status, k.expect.status);
    EXPECT_EQ(o.err, k.expect.err);
    EXPECT_EQ(steps(o), k.dry_run ? 0 : 1) << o.trace;
    EXPECT_EQ(dir.read("duvavud.dat") == before, k.dry_run) << "saved only by a real run";
    const bool set = o.trace.find(", RTC_SET_TIME, {tm_sec=") != std::string::npos;
    EXPECT_EQ(set, !k.dry_run && k.open_error == 0) << o.trace;
    if (k.expect.written != nullptr) {
        EXPECT_EQ(sleeps_and_writes(o.trace), k.expect.written) << o.trace;
    }
}

std::string name(const ::testing::TestParamInfo<HardwareClockCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Time, HardwareClock, ::testing::ValuesIn(times()), name);
INSTANTIATE_TEST_SUITE_P(Write, HardwareClock, ::testing::ValuesIn(writes()), name);
INSTANTIATE_TEST_SUITE_P(Failure, HardwareClock, ::testing::ValuesIn(failures()), name);

}  // namespace
}  // namespace tickwise::testing::e2e
