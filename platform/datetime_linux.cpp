// The date and time services over Linux's clock calls and the C library's
// local time.

#include "platform/datetime.h"

#include <cerrno>
#include <ctime>
#include <linux/capability.h>
#include <sys/timex.h>
#include <unistd.h>

// The C library has the call but no header for it.
extern "C" int capget(cap_user_header_t header, cap_user_data_t data);

namespace tickwise {

namespace {
constexpr long NANOS_PER_SECOND = 1'000'000'000;
constexpr long NANOS_PER_HUNDREDTH = 10'000'000;
}

int present_time(std::int64_t& now) {
    long nanoseconds = 0;
    return read_system_clock(now, nanoseconds);
}

int DosGetDateTime(DATETIME& dt) {
    std::int64_t seconds = 0;
    long nanoseconds = 0;
    if (int error = read_system_clock(seconds, nanoseconds); error != 0) return error;
    const time_t t = static_cast<time_t>(seconds);
    tm local;
    if (localtime_r(&t, &local) == nullptr) return errno;
    dt.hours = local.tm_hour;
    dt.minutes = local.tm_min;
    dt.seconds = local.tm_sec;
    dt.hundredths = static_cast<int>(nanoseconds / NANOS_PER_HUNDREDTH);
    dt.day = local.tm_mday;
    dt.month = local.tm_mon + 1;
    dt.year = local.tm_year + 1900;
    dt.utc_offset = static_cast<int>(local.tm_gmtoff);
    dt.weekday = local.tm_wday;
    return 0;
}

int read_system_clock(std::int64_t& seconds, long& nanoseconds) {
    timespec ts;
    if (clock_gettime(CLOCK_REALTIME, &ts) != 0) return errno;
    seconds = ts.tv_sec;
    nanoseconds = ts.tv_nsec;
    return 0;
}

int local_utc_offset(std::int64_t seconds, int& offset) {
    const time_t t = static_cast<time_t>(seconds);
    tm local;
    if (localtime_r(&t, &local) == nullptr) return errno;
    offset = static_cast<int>(local.tm_gmtoff);
    return 0;
}

int sleep_nanoseconds(std::int64_t nanoseconds) {
    timespec ts{static_cast<time_t>(nanoseconds / NANOS_PER_SECOND),
                static_cast<long>(nanoseconds % NANOS_PER_SECOND)};
    int error;
    while ((error = clock_nanosleep(CLOCK_MONOTONIC, 0, &ts, &ts)) == EINTR) {
    }
    return error;
}

int step_system_clock(std::int64_t seconds) {
    // A relative step: the kernel adds the offset to the clock as it stands
    // at the call, with nothing lost between reading and setting.
    timex tx{};
    tx.modes = ADJ_SETOFFSET | ADJ_NANO;
    tx.time.tv_sec = static_cast<time_t>(seconds);
    tx.time.tv_usec = 0;  // nanoseconds, with ADJ_NANO
    return clock_adjtime(CLOCK_REALTIME, &tx) == -1 ? errno : 0;
}

bool may_set_clock() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (capget(&header, data) != 0) return false;
    return (data[CAP_SYS_TIME / 32].effective & (1u << (CAP_SYS_TIME % 32))) != 0;
}

bool clock_synchronised() {
    timex tx{};  // modes 0: read only, no privilege needed
    return ntp_adjtime(&tx) != -1 && (tx.status & STA_UNSYNC) == 0;
}

}  // namespace tickwise
