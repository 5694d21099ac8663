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

DATETIME datetime_of(const tm& t) {
    DATETIME dt;
    dt.hours = t.tm_hour;
    dt.minutes = t.tm_min;
    dt.seconds = t.tm_sec;
    dt.day = t.tm_mday;
    dt.month = t.tm_mon + 1;
    dt.year = t.tm_year + 1900;
    dt.utc_offset = static_cast<int>(t.tm_gmtoff);
    dt.weekday = t.tm_wday;
    dt.yearday = t.tm_yday;
    return dt;
}

}  // namespace

int read_system_clock(Instant& now) {
    timespec ts;
    if (clock_gettime(CLOCK_REALTIME, &ts) != 0) return errno;
    now = {ts.tv_sec, ts.tv_nsec};
    return 0;
}

int local_datetime(std::int64_t moment, DATETIME& dt) {
    const time_t t = static_cast<time_t>(moment);
    tm local;
    if (localtime_r(&t, &local) == nullptr) return errno;
    dt = datetime_of(local);
    return 0;
}

int utc_datetime(std::int64_t moment, DATETIME& dt) {
    const time_t t = static_cast<time_t>(moment);
    tm utc;
    if (gmtime_r(&t, &utc) == nullptr) return errno;
    dt = datetime_of(utc);
    return 0;
}

int moment_of(const DATETIME& dt, bool local, std::int64_t& moment) {
    tm t{};
    t.tm_sec = dt.seconds;
    t.tm_min = dt.minutes;
    t.tm_hour = dt.hours;
    t.tm_mday = dt.day;
    t.tm_mon = dt.month - 1;
    t.tm_year = dt.year - 1900;
    t.tm_isdst = -1;
    errno = 0;
    const time_t value = local ? mktime(&t) : timegm(&t);
    if (value == static_cast<time_t>(-1) && errno != 0) return errno;
    moment = value;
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

int set_system_clock_by(std::int64_t nanoseconds) {
    // The same relative step; the kernel takes the nanoseconds in [0, 1 s),
    // so a step back is whole seconds back and a fraction forward.
    std::int64_t seconds = nanoseconds / NANOS_PER_SECOND;
    std::int64_t fraction = nanoseconds % NANOS_PER_SECOND;
    if (fraction < 0) fraction += NANOS_PER_SECOND, --seconds;
    timex tx{};
    tx.modes = ADJ_SETOFFSET | ADJ_NANO;
    tx.time.tv_sec = static_cast<time_t>(seconds);
    tx.time.tv_usec = static_cast<decltype(tx.time.tv_usec)>(fraction);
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
