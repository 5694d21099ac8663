// The command line and the rate's decimal reading.

#include "core/command_line.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "core/correction.h"

namespace tickwise {

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Every midpoint between two floats has at most 150 decimals: past them a
// sticky 1 stands for the rest, and the rounding is still exact.
constexpr std::size_t FRACTION_DIGITS_KEPT = 160;

}  // namespace

namespace {

// One rate; `end` is left where its number stopped.
Rate parse_number(const char* text, const char*& end) {
    const char* p = text;
    end = p;
    while (is_blank(*p)) ++p;
    bool negative = false;
    if ((*p == '+' || *p == '-') && is_digit(p[1])) negative = *p++ == '-';
    while (*p == '0' && is_digit(p[1])) ++p;
    const char* whole = p;
    while (is_digit(*p)) ++p;
    const std::size_t whole_digits = static_cast<std::size_t>(p - whole);
    end = p;
    if (whole_digits == 0) return {};
    int integer = 0;
    if (whole_digits <= 5) std::from_chars(whole, p, integer);
    if (whole_digits > 5 || integer >= MAX_RATE) return {0.0f, {}, false, true};

    // "-12345.", the kept fraction digits, the sticky digit and a NUL.
    char number[1 + 5 + 1 + FRACTION_DIGITS_KEPT + 1 + 1];
    std::size_t n = 0;
    if (negative) number[n++] = '-';
    std::memcpy(number + n, whole, whole_digits);
    n += whole_digits;
    if ((*p == '.' || *p == ',') && is_digit(p[1])) {
        number[n++] = '.';
        const char* fraction = ++p;
        while (is_digit(*p)) ++p;
        const std::size_t kept = std::min(static_cast<std::size_t>(p - fraction), FRACTION_DIGITS_KEPT);
        std::memcpy(number + n, fraction, kept);
        n += kept;
        if (std::any_of(fraction + kept, p, [](char c) { return c != '0'; })) number[n++] = '1';
        end = p;
    }
    number[n] = '\0';
    // The C library's strtof rounds exactly; the run sets no locale, so its
    // point is '.'. (The C++ library's float from_chars would bring its
    // locale and random-device code into the binary.)
    const float value = std::strtof(number, nullptr);
    // 86399.999 is 86400 as a float, a day a day, as the arithmetic takes it.
    if (value >= MAX_RATE || value <= -MAX_RATE) return {0.0f, {}, false, true};
    return {value == 0.0f ? 0.0f : value, {}, true, true};  // -0 is 0, as for a whole rate
}

}  // namespace

Rate parse_rate(const char* text) {
    const char* end = text;
    Rate rate = parse_number(text, end);
    if (*end != ':') return rate;
    const Rate off = parse_number(end + 1, end);
    if (!rate.in_range || !off.in_range) return {0.0f, {}, false, true};
    rate.off_per_day = off.per_day;
    rate.off_has_digits = off.has_digits;
    return rate;
}

Arguments parse_arguments(int argc, char** argv) {
    Arguments args;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool option = options && (arg.starts_with("--") || (arg.size() >= 2 && arg[0] == '-' && is_letter(arg[1])));
        if (options && arg == "--") {
            options = false;
        } else if (option && arg == "--dry-run") {
            args.dry_run = true;
        } else if (option && arg == "--quiet") {
            args.quiet = true;
        } else if (option && (arg == "--reading" || arg == "--behind")) {
            // The value is the next word, whatever it starts with (--behind -3).
            const bool has_value = i + 1 < argc;
            if (args.action != Arguments::Run) {
                i += has_value ? 1 : 0;
                continue;
            }
            args.action = has_value ? Arguments::Reading : Arguments::Missing;
            args.unknown = has_value ? nullptr : argv[i];
            args.behind = arg == "--behind";
            if (has_value) args.reading = argv[++i];
        } else if (option) {
            if (args.action != Arguments::Run) continue;
            args.action = arg == "--help" || arg == "-h"      ? Arguments::Help
                          : arg == "--version" || arg == "-V" ? Arguments::Version
                          : arg == "--readings"               ? Arguments::Readings
                          : arg == "--forget-readings"        ? Arguments::Forget
                                                              : Arguments::Unknown;
            if (args.action == Arguments::Unknown) args.unknown = argv[i];
        } else if (args.rate == nullptr) {
            args.rate = argv[i];  // -10 is a rate, not an option
        }
    }
    return args;
}

}  // namespace tickwise
