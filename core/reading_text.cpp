// The readings' text: times typed from a trusted clock, offsets seen by eye,
// their uncertainties, and the decimals the edition writes.

#include "core/reading_text.h"

#include <utility>

#include "core/text.h"
#include "core/units.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>

namespace tickwise {

namespace {

bool finite(double x) { return x >= -std::numeric_limits<double>::max() && x <= std::numeric_limits<double>::max(); }

// From min to max digits as a number; false for fewer or more.
bool read_digits(const char*& p, int min, int max, int& value) {
    value = 0;
    int n = 0;
    for (; is_digit(*p); ++p, ++n) {
        if (n == max) return false;
        value = value * 10 + (*p - '0');
    }
    return n >= min;
}

// The largest double has 309 whole digits; more are not finite.
constexpr std::size_t WHOLE_DIGITS_MAX = 309;
// Every midpoint between two doubles has at most 1075 decimals: past them a
// sticky 1 stands for the rest, and strtod's rounding is still exact.
constexpr std::size_t FRACTION_DIGITS_KEPT = 1080;

// A decimal: digits, then optionally a '.' or ',' directly followed by more
// digits. Leaves p after it; false when there is none or it is not finite.
bool read_decimal(const char*& p, double& value) {
    const char* q = p;
    while (*q == '0' && is_digit(q[1])) ++q;
    const char* whole = q;
    while (is_digit(*q)) ++q;
    const std::size_t whole_digits = static_cast<std::size_t>(q - whole);
    if (whole_digits == 0 || whole_digits > WHOLE_DIGITS_MAX) return false;

    // The digits, the point, the kept fraction digits, the sticky digit and a NUL.
    char number[WHOLE_DIGITS_MAX + 1 + FRACTION_DIGITS_KEPT + 1 + 1];
    std::memcpy(number, whole, whole_digits);
    std::size_t n = whole_digits;
    if ((*q == '.' || *q == ',') && is_digit(q[1])) {
        // strtod's point is the C locale's, '.', unless the program sets another.
        number[n++] = *std::localeconv()->decimal_point;
        ++q;
        n += copy_fraction(q, FRACTION_DIGITS_KEPT, number + n);
    }
    number[n] = '\0';
    value = std::strtod(number, nullptr);
    p = q;
    return finite(value);
}

// What follows a value: blanks, and optionally "±S" or "+-S" with blanks
// around, to the end. False for anything else or a sigma out of range.
bool read_uncertainty(const char* p, double default_sigma, double& sigma) {
    sigma = default_sigma;
    p = skip_blanks(p);
    if ((p[0] == '\xC2' && p[1] == '\xB1') || (p[0] == '+' && p[1] == '-')) {  // "±" is C2 B1 in UTF-8
        p = skip_blanks(p + 2);
        if (!read_decimal(p, sigma)) return false;
        p = skip_blanks(p);
    }
    return *p == '\0' && sigma >= MIN_SIGMA && sigma <= MAX_SIGMA;
}

bool same_fields(const tm& a, const tm& b) {
    return a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday && a.tm_hour == b.tm_hour &&
           a.tm_min == b.tm_min && a.tm_sec == b.tm_sec;
}

constexpr time_t DAY = SECONDS_A_DAY;

// The moments the local time `fields` names; none where there is none: a
// month not 1-12, a day not in its month (the C library would carry either
// into the next), a time the zone skips. A moment reads as the fields where it
// is the fields read as UTC less the zone's offset at that moment. No zone
// changes its offset twice in two days, so its offsets a day either side are
// the only ones it can have there: one moment, or none in the gap a
// spring-forward skips, or two in the autumn hour that happens twice, earlier
// first. Returns how many.
int local_moments(const tm& fields, time_t (&moments)[2]) {
    tm utc = fields;
    const time_t naive = timegm(&utc);  // cannot fail for years 0 to 9999
    int found = 0;
    for (const time_t probe : {naive - DAY, naive + DAY}) {
        tm local;
        if (localtime_r(&probe, &local) == nullptr) return 0;
        const time_t candidate = naive - local.tm_gmtoff;
        if (localtime_r(&candidate, &local) == nullptr) return 0;
        if (!same_fields(local, fields) || (found == 1 && moments[0] == candidate)) continue;
        moments[found++] = candidate;
    }
    if (found == 2 && moments[1] < moments[0]) std::swap(moments[0], moments[1]);
    return found;
}

// An undated time is the one nearest the clock, on yesterday's, today's or
// tomorrow's date, within half a day of it.
constexpr time_t NEAREST_WITHIN = DAY / 2;

// The fields of a typed time, as read before the calendar is consulted.
struct TypedTime {
    bool dated = false;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    long nanoseconds = 0;
    double sigma = 0.0;
};

// The form of a typed time, each field within its range, and its uncertainty.
bool read_typed_time(const char* text, double default_sigma, TypedTime& t) {
    const char* p = skip_blanks(text);
    const char* digits_end = p;
    while (is_digit(*digits_end)) ++digits_end;
    t.dated = digits_end - p == 4 && *digits_end == '-';
    if (t.dated) {
        read_digits(p, 4, 4, t.year);
        if (*p++ != '-' || !read_digits(p, 1, 2, t.month) || *p++ != '-' || !read_digits(p, 1, 2, t.day) ||
            !is_blank(*p))
            return false;
        p = skip_blanks(p);
    }
    if (!read_digits(p, 1, 2, t.hour) || *p++ != ':' || !read_digits(p, 2, 2, t.minute) || *p++ != ':' ||
        !read_digits(p, 2, 2, t.second))
        return false;
    if ((*p == '.' || *p == ',') && is_digit(p[1])) {
        int kept = 0;
        for (++p; is_digit(*p); ++p) {
            if (kept == 9) continue;
            t.nanoseconds = t.nanoseconds * 10 + (*p - '0');
            ++kept;
        }
        for (; kept < 9; ++kept) t.nanoseconds *= 10;
    }
    return read_uncertainty(p, default_sigma, t.sigma) && t.hour <= 23 && t.minute <= 59 && t.second <= 59;
}

}  // namespace

bool reading_time_well_formed(const char* text, double default_sigma) {
    TypedTime t;
    return read_typed_time(text, default_sigma, t);
}

ReadingText parse_reading_time(const char* text, std::int64_t now, double default_sigma) {
    ReadingText r;  // NotATime until the end
    TypedTime t;
    if (!read_typed_time(text, default_sigma, t)) return r;
    int year = t.year, month = t.month, day = t.day;
    const bool dated = t.dated;
    const int hour = t.hour, minute = t.minute, second = t.second;
    const long nanoseconds = t.nanoseconds;
    const double sigma = t.sigma;

    tzset();  // localtime_r need not read TZ itself
    tm fields{};
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    time_t moment = 0;
    r.status = ReadingText::NoSuchDate;
    if (dated) {
        // As typed; of the autumn hour that happens twice, the first.
        fields.tm_year = year - 1900;
        fields.tm_mon = month - 1;
        fields.tm_mday = day;
        time_t moments[2];
        if (local_moments(fields, moments) == 0) return r;
        moment = moments[0];
    } else {
        const time_t clock = static_cast<time_t>(now);
        tm local;
        if (localtime_r(&clock, &local) == nullptr) return r;
        bool found = false;
        for (int shift = -1; shift <= 1; ++shift) {
            // The local date a day either side, through UTC's calendar.
            tm date{};
            date.tm_year = local.tm_year;
            date.tm_mon = local.tm_mon;
            date.tm_mday = local.tm_mday + shift;
            date.tm_hour = 12;
            const time_t noon = timegm(&date);
            if (gmtime_r(&noon, &date) == nullptr) return r;
            fields.tm_year = date.tm_year;
            fields.tm_mon = date.tm_mon;
            fields.tm_mday = date.tm_mday;
            time_t moments[2];
            const int n = local_moments(fields, moments);
            for (int i = 0; i < n; ++i) {
                const time_t off = moments[i] > clock ? moments[i] - clock : clock - moments[i];
                const time_t best = moment > clock ? moment - clock : clock - moment;
                if (off <= NEAREST_WITHIN && (!found || off < best)) moment = moments[i], found = true;
            }
        }
        if (!found) return r;
    }
    // A reading is taken now: a year before 1970 is a slip of the hand, and
    // nothing this clock keeps counts from before then.
    if (moment < 0) {
        r.status = ReadingText::NotATime;
        return r;
    }
    r = {ReadingText::Ok, static_cast<std::int64_t>(moment), nanoseconds, sigma};
    return r;
}

OffsetText parse_offset(const char* text, double default_sigma) {
    OffsetText r;
    const char* p = skip_blanks(text);
    bool negative = false;
    if ((*p == '+' || *p == '-') && is_digit(p[1])) negative = *p++ == '-';
    double seconds = 0.0;
    double sigma = 0.0;
    if (!read_decimal(p, seconds) || !read_uncertainty(p, default_sigma, sigma)) return r;
    r = {true, negative ? -seconds : seconds, sigma};
    return r;
}



}  // namespace tickwise
