// The hardware clock's write: the moment, the fields, and the run through the device.

#include "core/hardware_clock.h"

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "platform/datetime.h"
#include "platform/rtc.h"

namespace tickwise {

namespace {

// What a missing device or driver gives: containers, many virtual machines.
bool is_absent(int error) { return error == ENOENT || error == ENODEV || error == ENXIO; }

HardwareClockResult failed(HardwareClockResult r, HardwareClockStep step, int error) {
    r.status = HardwareClockStatus::Failed;
    r.failed = step;
    r.error = error;
    return r;
}

// The plan and, when write, the write, on an open device.
HardwareClockResult sync_device(int fd, bool write, std::int64_t pending, HardwareClockResult r) {
    char name[64];
    const std::int64_t delay = set_delay(rtc_driver_name(fd, name, sizeof name) == 0 ? name : "");
    if (int error = rtc_keeps_local_time(r.local); error != 0)
        return failed(r, HardwareClockStep::Adjtime, error);
    std::int64_t now = 0;
    long nanoseconds = 0;
    if (int error = read_system_clock(now, nanoseconds); error != 0)
        return failed(r, HardwareClockStep::Clock, error);
    const WritePlan plan = plan_write(now + pending, nanoseconds, delay);
    if (int error = rtc_time_of(plan.second, r.local, r.time); error != 0)
        return failed(r, HardwareClockStep::Clock, error);
    if (!write) {
        r.status = HardwareClockStatus::Planned;
        return r;
    }
    if (int error = sleep_nanoseconds(plan.wait); error != 0) return failed(r, HardwareClockStep::Set, error);
    if (int error = rtc_set_time(fd, r.time); error != 0) return failed(r, HardwareClockStep::Set, error);
    r.status = HardwareClockStatus::Written;
    return r;
}

}  // namespace

WritePlan plan_write(std::int64_t now_seconds, long now_nanoseconds, std::int64_t delay) {
    // The boundary V + 1 is the first whole second at least `delay` ahead.
    const std::int64_t ahead = now_nanoseconds + delay;
    const std::int64_t seconds = (ahead + NANOS_PER_SECOND - 1) / NANOS_PER_SECOND;
    return {seconds * NANOS_PER_SECOND - ahead, now_seconds + seconds - 1};
}

std::int64_t set_delay(std::string_view name) {
    const std::string_view driver{name.data(), std::min(name.size(), name.find(' '))};
    return driver.empty() || driver == "rtc_cmos" ? CMOS_SET_DELAY : DEFAULT_SET_DELAY;
}

int rtc_time_of(std::int64_t second, bool local, rtc_time& fields) {
    using namespace std::chrono;
    int offset = 0;
    if (local)
        if (int error = local_utc_offset(second, offset); error != 0) return error;
    const sys_seconds t{seconds{second + offset}};
    const sys_days date = floor<days>(t);
    const year_month_day ymd{date};
    const hh_mm_ss time{t - date};
    fields = {};
    fields.tm_sec = static_cast<int>(time.seconds().count());
    fields.tm_min = static_cast<int>(time.minutes().count());
    fields.tm_hour = static_cast<int>(time.hours().count());
    fields.tm_mday = static_cast<int>(unsigned{ymd.day()});
    fields.tm_mon = static_cast<int>(unsigned{ymd.month()}) - 1;
    fields.tm_year = int{ymd.year()} - 1900;
    fields.tm_wday = static_cast<int>(weekday{date}.c_encoding());
    fields.tm_yday = static_cast<int>((date - sys_days{ymd.year() / January / 1}).count());
    return 0;
}

HardwareClockResult sync_hardware_clock(bool write, std::int64_t pending) {
    HardwareClockResult r;
    int fd = -1;
    int error = ENOENT;
    for (const char* path : RTC_DEVICES) {
        r.device = path;
        error = rtc_open(path, fd);
        if (!is_absent(error)) break;
    }
    if (is_absent(error)) {
        r.status = HardwareClockStatus::Absent;
        return r;
    }
    if (error != 0) return failed(r, HardwareClockStep::Open, error);
    r = sync_device(fd, write, pending, r);
    rtc_close(fd);
    return r;
}

}  // namespace tickwise
