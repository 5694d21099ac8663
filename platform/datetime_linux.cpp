#include "platform/datetime.h"

#include <cerrno>
#include <ctime>
#include <sys/timex.h>

namespace tickwise {

using namespace std::chrono;

namespace {
constexpr long NANOS_PER_HUNDREDTH = 10'000'000;
}

sys_seconds moment_of(const DATETIME& dt) {
    const sys_days date{year{dt.year} / dt.month / dt.day};
    return date + hours{dt.hours} + minutes{dt.minutes} + seconds{dt.seconds} -
           seconds{dt.utc_offset};
}

DATETIME datetime_at(sys_seconds moment, int utc_offset, int hundredths) {
    const local_seconds local{moment.time_since_epoch() + seconds{utc_offset}};
    const local_days date = floor<days>(local);
    const year_month_day ymd{date};
    const hh_mm_ss time{local - date};
    DATETIME dt;
    dt.hours = static_cast<int>(time.hours().count());
    dt.minutes = static_cast<int>(time.minutes().count());
    dt.seconds = static_cast<int>(time.seconds().count());
    dt.hundredths = hundredths;
    dt.day = static_cast<int>(unsigned{ymd.day()});
    dt.month = static_cast<int>(unsigned{ymd.month()});
    dt.year = int{ymd.year()};
    dt.utc_offset = utc_offset;
    dt.weekday = static_cast<int>(weekday{date}.c_encoding());
    return dt;
}

int DosGetDateTime(DATETIME& dt) {
    timespec ts;
    if (clock_gettime(CLOCK_REALTIME, &ts) != 0) return errno;
    tm local;
    if (localtime_r(&ts.tv_sec, &local) == nullptr) return errno;
    // The fields are derived from the offset, not copied from localtime_r, so
    // that moment_of gives back exactly the moment read whatever the zone's
    // rules (zones counting leap seconds would otherwise differ).
    dt = datetime_at(sys_seconds{seconds{ts.tv_sec}}, static_cast<int>(local.tm_gmtoff),
                     static_cast<int>(ts.tv_nsec / NANOS_PER_HUNDREDTH));
    return 0;
}

int DosSetDateTime(const DATETIME& dt) {
    timespec ts;
    ts.tv_sec = static_cast<time_t>(moment_of(dt).time_since_epoch().count());
    ts.tv_nsec = dt.hundredths * NANOS_PER_HUNDREDTH;
    return clock_settime(CLOCK_REALTIME, &ts) == 0 ? 0 : errno;
}

bool clock_synchronised() {
    timex tx{};  // modes 0: read only, no privilege needed
    return ntp_adjtime(&tx) != -1 && (tx.status & STA_UNSYNC) == 0;
}

}  // namespace tickwise
