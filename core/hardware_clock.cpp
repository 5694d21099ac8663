// The hardware clock's write: the moment, the fields, and the run through the device.

#include "core/hardware_clock.h"

#include <algorithm>
#include <cerrno>

#include "core/units.h"
#include "platform/rtc.h"

namespace tickwise {

namespace {

// What a missing device or driver gives: containers, many virtual machines.
bool is_absent(int error) { return error == ENOENT || error == ENODEV || error == ENXIO; }

// Opens the first RTC device there is, through `open`: 0 or an errno value,
// ENOENT when there is none; `device` is the one it stopped at.
int open_first_rtc(int (*open)(const char*, int&), int& fd, const char*& device) {
    int error = ENOENT;
    for (const char* path : RTC_DEVICES)
        if (device = path, error = open(path, fd); !is_absent(error)) return error;
    return ENOENT;
}

// Takes the result by value and hands it back, so the device and the local flag gathered so far
// survive into the failure.
HardwareClockResult failed(HardwareClockResult r, HardwareClockStep step, int error) {
    r.status = HardwareClockStatus::Failed;
    r.failed_step = step;
    r.error = error;
    return r;
}

// Opens the first RTC there is and plans its write, as if the system clock
// were `pending` seconds further on. Leaves fd open when Planned.
HardwareClockResult open_and_plan(std::int64_t pending, int& fd, WritePlan& plan) {
    HardwareClockResult r;
    const int error = open_first_rtc(rtc_open, fd, r.device);
    if (error == ENOENT) {
        r.status = HardwareClockStatus::Absent;
        return r;
    }
    if (error != 0) return failed(r, HardwareClockStep::Open, error);

    char name[64];
    const std::int64_t delay = set_delay(rtc_driver_name(fd, name, sizeof name) == 0 ? name : "");
    Instant now;
    if (int e = rtc_keeps_local_time(r.local); e != 0) {
        r = failed(r, HardwareClockStep::Adjtime, e);
    } else if (e = read_system_clock(now); e != 0) {
        r = failed(r, HardwareClockStep::Clock, e);
    } else if (plan = plan_write(now.seconds + pending, now.nanoseconds, delay);
               (e = rtc_fields(plan.second, r.local, r.time)) != 0) {
        r = failed(r, HardwareClockStep::Clock, e);
    } else {
        r.status = HardwareClockStatus::Planned;
        return r;
    }
    rtc_close(fd);
    return r;
}

}  // namespace

WritePlan plan_write(std::int64_t now_seconds, long now_nanoseconds, std::int64_t delay) {
    // The boundary V + 1 is the first whole second at least `delay` ahead.
    const std::int64_t ahead = now_nanoseconds + delay;
    // Rounds up to whole seconds. At 100.7 s with a delay of 0.5 s, ahead is 1.2 s and seconds is
    // 2: wait 0.8 s, then write 101 at 101.5, and the RTC turns to 102 at 102.0.
    const std::int64_t seconds = (ahead + NANOS_PER_SECOND - 1) / NANOS_PER_SECOND;
    return {seconds * NANOS_PER_SECOND - ahead, now_seconds + seconds - 1};
}

std::int64_t set_delay(std::string_view name) {
    // With no space in the name, find gives npos, the largest value, and min keeps the whole name.
    const std::string_view driver{name.data(), std::min(name.size(), name.find(' '))};
    return driver.empty() || driver == "rtc_cmos" ? CMOS_SET_DELAY : DEFAULT_SET_DELAY;
}

int rtc_fields(std::int64_t second, bool local, DATETIME& fields) {
    return local ? local_datetime(second, fields) : utc_datetime(second, fields);
}

HardwareClockResult write_hardware_clock() {
    int fd = -1;
    WritePlan plan;
    HardwareClockResult r = open_and_plan(0, fd, plan);
    if (r.status != HardwareClockStatus::Planned) return r;
    // The fields were worked out for the end of this wait, so a sleep that fails must not go on to
    // the write.
    if (int e = sleep_nanoseconds(plan.wait); e != 0) {
        r = failed(r, HardwareClockStep::Set, e);
    } else if (e = rtc_set_time(fd, r.time); e != 0) {
        r = failed(r, HardwareClockStep::Set, e);
    } else {
        r.status = HardwareClockStatus::Written;
    }
    rtc_close(fd);
    return r;
}

HardwareClockResult plan_hardware_clock(std::int64_t pending) {
    int fd = -1;
    WritePlan plan;
    HardwareClockResult r = open_and_plan(pending, fd, plan);
    // Any other status means fd was never opened or is already closed.
    if (r.status == HardwareClockStatus::Planned) rtc_close(fd);
    return r;
}

HardwareClockInfo hardware_clock_info() {
    HardwareClockInfo info;
    // Opened read-only and closed at once; a device this user may not open
    // is there all the same.
    int fd = -1;
    const char* device = nullptr;
    const int error = open_first_rtc(rtc_open, fd, device);
    if (error == 0) rtc_close(fd);
    if (error != ENOENT) {
        info.device = device;
        info.adjtime_error = rtc_keeps_local_time(info.local);
    }
    return info;
}

int measure_hardware_clock(double& behind, const RtcReading& rtc) {
    // Polled a millisecond apart: the edge is found to within that.
    constexpr std::int64_t POLL = 1'000'000;
    constexpr int POLLS = 1100;
    int fd = -1;
    const char* device = nullptr;
    int error = open_first_rtc(rtc.open, fd, device);
    if (error != 0) return error;
    bool local = false;
    DATETIME first, turned;
    // The clock before the last read that still showed `first`, and after the one that turned.
    Instant before, at;
    error = rtc.keeps_local_time(local);
    if (error == 0) error = rtc.read_clock(before);
    if (error == 0) error = rtc.read_time(fd, first);
    int polls = 0;
    for (; error == 0 && polls < POLLS; ++polls) {
        Instant now;
        if (error = rtc.read_clock(now); error != 0) break;
        if (error = rtc.read_time(fd, turned); error != 0 || turned.seconds != first.seconds) break;
        before = now;
        if (polls == rtc.say_after && rtc.waiting != nullptr) rtc.waiting(rtc.context, device);
        error = rtc.sleep(POLL);
    }
    if (error == 0 && polls == POLLS) error = ETIMEDOUT;
    if (error == 0) error = rtc.read_clock(at);
    rtc.close(fd);
    std::int64_t moment = 0;
    if (error == 0) error = moment_of(turned, local, moment);
    if (error != 0) return error;
    // The second turned somewhere between those two reads: taken at their
    // middle, not when it was seen, on average half a poll late (some 0.5 ms
    // a boot, which two rates would add up over the boots).
    const std::int64_t late = (moment_of(at.seconds, at.nanoseconds) - moment_of(before.seconds, before.nanoseconds)) / 2;
    behind = static_cast<double>(moment - at.seconds) - static_cast<double>(at.nanoseconds - late) / NANOS_PER_SECOND;
    return 0;
}

}  // namespace tickwise
