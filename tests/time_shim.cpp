// Preloaded into every run under test: the present time stands still at
// TICKWISE_TEST_NOW, "YYYY-MM-DD hh:mm:ss[.ff]" in the run's local time (TZ),
// for the calls a run reads it with: clock_gettime(CLOCK_REALTIME) and time().
// Built like the tool, with 64-bit time, so on 32-bit targets these are the
// C library's 64-bit names (__clock_gettime64, __time64), which libfaketime
// does not replace. CLOCK_MONOTONIC and CLOCK_BOOTTIME are frozen when asked;
// sleeps are the system's.

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>

namespace {

// The C library's own name of each call, as this build links it.
#if __TIMESIZE == 64
const char* const CLOCK_GETTIME = "clock_gettime";
#else
const char* const CLOCK_GETTIME = "__clock_gettime64";
#endif

bool parsed = false;
bool faked = false;
timespec now{};

// The frozen present, worked out once (mktime reads TZ).
bool frozen_now(timespec& ts) {
    if (!parsed) {
        parsed = true;
        const char* text = std::getenv("TICKWISE_TEST_NOW");
        tm local{};
        char fraction[10] = "";
        if (text != nullptr && std::sscanf(text, "%d-%d-%d %d:%d:%d.%9[0-9]", &local.tm_year, &local.tm_mon,
                                           &local.tm_mday, &local.tm_hour, &local.tm_min, &local.tm_sec,
                                           fraction) >= 6) {
            local.tm_year -= 1900;
            local.tm_mon -= 1;
            local.tm_isdst = -1;  // as the zone has it on that day
            now.tv_sec = mktime(&local);
            long scale = 100'000'000;
            for (const char* p = fraction; *p != '\0'; ++p, scale /= 10) now.tv_nsec += (*p - '0') * scale;
            faked = true;
        }
    }
    ts = now;
    return faked;
}

// CLOCK_MONOTONIC and CLOCK_BOOTTIME stand still too where
// TICKWISE_TEST_MONOTONIC and TICKWISE_TEST_BOOTTIME give them, in seconds.
bool frozen_clock(const char* variable, timespec& ts) {
    const char* text = std::getenv(variable);
    if (text == nullptr) return false;
    const long double seconds = std::strtold(text, nullptr);
    ts.tv_sec = static_cast<time_t>(seconds);
    ts.tv_nsec = static_cast<long>((seconds - static_cast<long double>(ts.tv_sec)) * 1e9L + 0.5L);
    return true;
}

}  // namespace

extern "C" int clock_gettime(clockid_t clock, timespec* ts) {
    if (clock == CLOCK_REALTIME && frozen_now(*ts)) return 0;
    if (clock == CLOCK_MONOTONIC && frozen_clock("TICKWISE_TEST_MONOTONIC", *ts)) return 0;
    if (clock == CLOCK_BOOTTIME && frozen_clock("TICKWISE_TEST_BOOTTIME", *ts)) return 0;
    using ClockGettime = int (*)(clockid_t, timespec*);
    return reinterpret_cast<ClockGettime>(dlsym(RTLD_NEXT, CLOCK_GETTIME))(clock, ts);
}

extern "C" time_t time(time_t* t) {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    if (t != nullptr) *t = ts.tv_sec;
    return ts.tv_sec;
}
