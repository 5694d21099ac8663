// The readings' parsers on any bytes, in Europe/Madrid on its spring-forward
// day: no crash; an Ok time is after 1970, reads back in local time as the
// fields typed, in range (an undated one within half a day of the clock),
// and written out again names the same moment; an ok
// offset is finite, is what strtod makes of the number, and every plain
// finite number is ok.

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "core/reading_text.h"

namespace {

using tickwise::ReadingText;

constexpr std::int64_t TODAY = 1774785600;  // 2026-03-29 14:00 in Madrid: 02:30 is in the gap

bool sigma_in_range(double sigma) { return sigma > 0.0 && sigma <= tickwise::MAX_SIGMA; }

void check_time(const char* text) {
    const ReadingText r = tickwise::parse_reading_time(text, TODAY, tickwise::READING_SIGMA);
    // The command line refuses before the clock is read only what is never a time.
    if (r.status != ReadingText::NotATime && !tickwise::reading_time_well_formed(text, tickwise::READING_SIGMA))
        std::abort();
    if (r.status != ReadingText::Ok) return;
    if (r.seconds < 0 || r.nanoseconds < 0 || r.nanoseconds > 999999999 || !sigma_in_range(r.sigma)) std::abort();
    const time_t moment = static_cast<time_t>(r.seconds);
    tm local;
    if (localtime_r(&moment, &local) == nullptr) std::abort();
    if (local.tm_sec < 0 || local.tm_sec > 59 || local.tm_min < 0 || local.tm_min > 59 || local.tm_hour < 0 ||
        local.tm_hour > 23 || local.tm_mday < 1 || local.tm_mday > 31 || local.tm_mon < 0 || local.tm_mon > 11)
        std::abort();

    // The fields typed: a date and a time, or a time nearest the clock, within
    // half a day of it, on the local date it falls on.
    int year, month, day, hour, minute, second;
    if (std::sscanf(text, "%d-%d-%d %d:%d:%d", &year, &month, &day, &hour, &minute, &second) != 6) {
        if (std::sscanf(text, "%d:%d:%d", &hour, &minute, &second) != 3) std::abort();
        if (r.seconds - TODAY > 43200 || TODAY - r.seconds > 43200) std::abort();
        year = local.tm_year + 1900, month = local.tm_mon + 1, day = local.tm_mday;
    }
    if (local.tm_year + 1900 != year || local.tm_mon + 1 != month || local.tm_mday != day || local.tm_hour != hour ||
        local.tm_min != minute || local.tm_sec != second)
        std::abort();

    // Of a repeated hour the first is taken, so the fields name it again.
    char again[64];
    std::snprintf(again, sizeof again, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute, second);
    const ReadingText back = tickwise::parse_reading_time(again, 0, tickwise::READING_SIGMA);
    if (back.status != ReadingText::Ok || back.seconds != r.seconds) std::abort();
}

// Blanks, an optional sign, digits, optionally '.' or ',' and digits, blanks.
bool plain_number(const std::string& text) {
    std::size_t i = text.find_first_not_of(" \t\n\v\f\r");
    if (i == std::string::npos) return false;
    if (text[i] == '+' || text[i] == '-') ++i;
    const std::size_t whole = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    if (i == whole) return false;
    if (i < text.size() && (text[i] == '.' || text[i] == ',')) {
        const std::size_t fraction = ++i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
        if (i == fraction) return false;
    }
    return text.find_first_not_of(" \t\n\v\f\r", i) == std::string::npos;
}

void check_offset(const std::string& text) {
    const tickwise::OffsetText r = tickwise::parse_offset(text.c_str(), tickwise::BEHIND_SIGMA);
    const bool plain = plain_number(text);
    if (r.ok && (!(r.seconds - r.seconds == 0.0) || !sigma_in_range(r.sigma))) std::abort();
    if (!plain) return;
    std::string number = text;
    if (const std::size_t comma = number.find(','); comma != std::string::npos) number[comma] = '.';
    const double expected = std::strtod(number.c_str(), nullptr);  // C locale: the point
    const bool finite = expected - expected == 0.0;
    if (r.ok != finite || (finite && r.seconds != expected) || (r.ok && r.sigma != tickwise::BEHIND_SIGMA))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("TZ", "Europe/Madrid", 1);
    tzset();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.c_str();  // stops at a NUL, as argv does
    check_time(text.c_str());
    check_offset(text);
    return 0;
}
