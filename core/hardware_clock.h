#pragma once

// The hardware clock (RTC) set from the system clock after a step, so that the
// correction outlives a power-off: the kernel sets its clock from the RTC at boot.

#include <cstdint>
#include <string_view>

#include "platform/datetime.h"
#include "platform/rtc.h"

namespace tickwise {

// Set delays, in nanoseconds, as the kernel's set_offset_nsec: an MC146818
// (rtc_cmos) counts its next second 0.5 s after a write, most others 1 s after,
// plus the kernel's guess of 5 ms to carry the write.
inline constexpr std::int64_t CMOS_SET_DELAY = NANOS_PER_SECOND / 2;
inline constexpr std::int64_t DEFAULT_SET_DELAY = NANOS_PER_SECOND + 5'000'000;

struct WritePlan {
    std::int64_t wait = 0;    // nanoseconds from now to the write, in [0, 1 s)
    std::int64_t second = 0;  // the value to write, UTC seconds since 1970
};

// An RTC written with second V at moment w shows V until w + delay, then V + 1.
// Picks the first write that makes it show V + 1 exactly at system time V + 1.
// now_nanoseconds in [0, 1 s); delay in nanoseconds, not negative.
WritePlan plan_write(std::int64_t now_seconds, long now_nanoseconds, std::int64_t delay);

// The set delay of a device from its sysfs name ("rtc_cmos 00:05"); an
// unknown name (empty) is taken for rtc_cmos, as hwclock does.
std::int64_t set_delay(std::string_view name);

// The fields of a second (seconds since 1970) as the RTC keeps them: in UTC,
// or in the local time of TZ. Returns 0 or an errno value.
int rtc_fields(std::int64_t second, bool local, DATETIME& fields);

enum class HardwareClockStatus { Written, Planned, Absent, Failed };
enum class HardwareClockStep { None, Open, Adjtime, Clock, Set };

struct HardwareClockResult {
    HardwareClockStatus status = HardwareClockStatus::Failed;
    HardwareClockStep failed_step = HardwareClockStep::None;  // when Failed
    int error = 0;                 // errno of the failed step
    const char* device = nullptr;  // the device opened, or the last one tried
    bool local = false;            // the RTC keeps local time
    DATETIME time{};               // the fields written, or to be written
};

// Sets the RTC to the system clock, at the moment its second boundary falls
// on the system clock's; waits up to a second. No RTC device (containers,
// many virtual machines) is Absent.
HardwareClockResult write_hardware_clock();

// What write_hardware_clock would write were the system clock `pending`
// seconds further on, and the failures it would meet before the write.
HardwareClockResult plan_hardware_clock(std::int64_t pending);

// Which RTC device there is (the first of RTC_DEVICES a driver answers, as
// the write finds it) and what /etc/adjtime says it keeps; nothing is read
// from the device or written.
struct HardwareClockInfo {
    const char* device = nullptr;  // null: none
    bool local = false;
    int adjtime_error = 0;         // errno of /etc/adjtime's read
};
HardwareClockInfo hardware_clock_info();

// What the measure reads the RTC and the system clock with, and waits with.
struct RtcReading {
    int (*open)(const char* path, int& fd) = rtc_open;
    void (*close)(int fd) = rtc_close;
    int (*keeps_local_time)(bool& local) = rtc_keeps_local_time;
    int (*read_time)(int fd, DATETIME& time) = rtc_read_time;
    int (*read_clock)(Instant& now) = read_system_clock;
    int (*sleep)(std::int64_t nanoseconds) = sleep_nanoseconds;
    // Called once when the second has not turned after `say_after` polls (a
    // second at a millisecond each), before the wait goes on; null: nothing said.
    int say_after = 1000;
    void (*waiting)(void* context, const char* device) = nullptr;
    void* context = nullptr;
};

// How far the system clock is behind the RTC, in seconds (negative: ahead),
// read at the moment the RTC's second turns, as hwclock reads it; waits up to
// about a second. No RTC device is ENOENT. Returns 0 or an errno value.
int measure_hardware_clock(double& behind, const RtcReading& rtc = {});

}  // namespace tickwise
