// The command line and the rate's decimal reading.

#include "core/command_line.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "core/correction.h"
#include "core/text.h"

namespace tickwise {

namespace {

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Every midpoint between two floats has at most 150 decimals: past them a
// sticky 1 stands for the rest, and the rounding is still exact.
constexpr std::size_t FRACTION_DIGITS_KEPT = 160;

}  // namespace

namespace {

// Digits, or a '.' or ',' directly followed by digits: a number starts here.
bool starts_number(const char* p) { return is_digit(*p) || ((*p == '.' || *p == ',') && is_digit(p[1])); }

// One rate; `end` is left where its number stopped.
Rate parse_number(const char* text, const char*& end) {
    const char* p = text;
    end = p;
    while (is_blank(*p)) ++p;
    bool negative = false;
    if ((*p == '+' || *p == '-') && starts_number(p + 1)) negative = *p++ == '-';
    while (*p == '0' && is_digit(p[1])) ++p;
    const char* whole = p;
    while (is_digit(*p)) ++p;
    const std::size_t whole_digits = static_cast<std::size_t>(p - whole);
    end = p;
    if (!starts_number(whole)) return {};
    int integer = 0;
    if (whole_digits > 0 && whole_digits <= 5) std::from_chars(whole, p, integer);
    if (whole_digits > 5 || integer >= MAX_RATE) return {0.0f, {}, false, true};

    // "-12345.", the kept fraction digits, the sticky digit and a NUL.
    char number[1 + 5 + 1 + FRACTION_DIGITS_KEPT + 1 + 1];
    std::size_t n = 0;
    if (negative) number[n++] = '-';
    number[n] = '0';  // ".5" is 0.5
    std::memcpy(number + n, whole, whole_digits);
    n += whole_digits > 0 ? whole_digits : 1;
    if ((*p == '.' || *p == ',') && is_digit(p[1])) {
        number[n++] = '.';
        ++p;
        n += copy_fraction(p, FRACTION_DIGITS_KEPT, number + n);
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

// Whether `text` is a date alone, "YYYY-MM-DD" with blanks around: a
// reading's date whose time went to the next argument.
bool is_date_alone(const char* p) {
    while (is_blank(*p)) ++p;
    for (const int digits : {4, -2, -2}) {  // negative: one or two, after a '-'
        if (digits < 0 && *p++ != '-') return false;
        int n = 0;
        for (; is_digit(*p) && n < (digits < 0 ? 2 : digits); ++p) ++n;
        if (n == 0 || (digits > 0 && n != digits)) return false;
    }
    while (is_blank(*p)) ++p;
    return *p == '\0';
}

}  // namespace

Rate parse_rate(const char* text) {
    const char* end = text;
    Rate rate = parse_number(text, end);
    const char* colon = std::strchr(text, ':');
    if (colon == nullptr) return rate;
    // RATE:OFFRATE, or a slip that would run at another rate than typed.
    if (!rate.has_digits || end != colon || std::strchr(colon + 1, ':') != nullptr) {
        rate.well_formed = false;
        return rate;
    }
    const Rate off = parse_number(colon + 1, end);
    if (!rate.in_range || !off.in_range) return {0.0f, {}, false, true};
    rate.off_per_day = off.per_day;
    rate.off_has_digits = off.has_digits;
    return rate;
}

namespace {

// The options that choose what a run does beside correcting; those that
// take a value say so.
struct ReadingOption {
    const char* name;
    Arguments::Action action;
    bool takes_value;
};
constexpr ReadingOption READING_OPTIONS[] = {
    {"--reading", Arguments::Reading, true},
    {"--behind", Arguments::Reading, true},
    {"--readings", Arguments::Readings, false},
    {"--forget-readings", Arguments::Forget, false},
    {"--forget-reading", Arguments::ForgetOne, true},
    {"--status", Arguments::Status, false},
};

// The option's value after '=', or null when `arg` is not `name=`.
const char* value_after(const char* arg, std::string_view name) {
    const std::string_view word = arg;
    return word.size() > name.size() && word.starts_with(name) && word[name.size()] == '=' ? arg + name.size() + 1
                                                                                           : nullptr;
}

// A reading's number: digits alone, from 1; 0 for anything else.
std::size_t reading_number(const char* text) {
    std::size_t n = 0;
    if (*text == '\0') return 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (!is_digit(*p)) return 0;
        n = std::min(n * 10 + static_cast<std::size_t>(*p - '0'), READING_NUMBER_HELD);
    }
    return n;
}

// The reading option `arg` is, if any; its value when given after '=' (else null).
const ReadingOption* reading_option(const char* arg, const char*& value) {
    value = nullptr;
    const std::string_view word = arg;
    for (const ReadingOption& o : READING_OPTIONS) {
        const std::string_view name = o.name;
        if (word == name) return &o;
        if (o.takes_value && word.starts_with(name) && word.size() > name.size() && word[name.size()] == '=') {
            value = arg + name.size() + 1;
            return &o;
        }
    }
    return nullptr;
}

}  // namespace

Arguments parse_arguments(int argc, char** argv) {
    Arguments args;
    bool options = true;
    int reading_at = 0;  // the argument that holds the reading's value
    int rate_at = 0;     // the first argument that is not an option
    int extra_at = 0;    // the second
    const auto refuse = [&args](Arguments::Action action, const char* what) {
        args.action = action;
        args.unknown = what;
        return args;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool option = options && (arg.starts_with("--") || (arg.size() >= 2 && arg[0] == '-' && is_letter(arg[1])));
        const char* value = nullptr;
        const ReadingOption* chosen = option ? reading_option(argv[i], value) : nullptr;
        if (options && arg == "--") {
            options = false;
        } else if (option && arg == "--dry-run") {
            args.dry_run = true;
        } else if (option && arg == "--set") {
            args.set = true;
        } else if (option && (arg == "--quiet" || arg == "-q")) {
            args.quiet = true;
        } else if (option && (arg == "--directory" || value_after(argv[i], "--directory") != nullptr)) {
            if (args.directory != nullptr) {
                args.first = "--directory";
                return refuse(Arguments::Twice, "--directory");
            }
            args.directory = value_after(argv[i], "--directory");
            if (args.directory == nullptr) {
                if (i + 1 == argc) return refuse(Arguments::Missing, argv[i]);
                args.directory = argv[++i];
            }
        } else if (option && (arg == "--help" || arg == "-h")) {
            args.action = Arguments::Help;  // what follows is not looked at
            return args;
        } else if (option && (arg == "--version" || arg == "-V")) {
            args.action = Arguments::Version;
            return args;
        } else if (chosen != nullptr) {
            if (args.first != nullptr) return refuse(Arguments::Twice, chosen->name);
            args.first = chosen->name;
            args.behind = chosen == &READING_OPTIONS[1];
            if (chosen->takes_value && value == nullptr) {
                // The next word, whatever it starts with (--behind -3).
                if (i + 1 == argc) return refuse(Arguments::Missing, argv[i]);
                value = argv[++i];
            }
            args.action = chosen->action;
            args.reading = value;
            if (chosen->action == Arguments::ForgetOne) args.forget = reading_number(value);
            reading_at = i;
        } else if (option) {
            return refuse(Arguments::Unknown, argv[i]);
        } else if (rate_at == 0) {
            rate_at = i;
            args.rate = argv[i];  // -10 is a rate, not an option
        } else if (extra_at == 0) {
            extra_at = i;
        }
    }
    args.automatic = args.rate != nullptr && std::string_view(args.rate) == AUTO;
    // --set sets the clock to a reading, and to nothing else.
    if (args.set && args.action != Arguments::Reading) return refuse(Arguments::SetAlone, "--set");
    // A run takes one rate, and --status one or none; the reading options take none.
    if (args.first != nullptr && rate_at != 0 && args.action != Arguments::Status) extra_at = rate_at;
    if (extra_at == 0) return args;
    if (args.action == Arguments::Reading && !args.behind && extra_at == reading_at + 1 && is_date_alone(args.reading))
        return refuse(Arguments::Unquoted, argv[extra_at]);
    return refuse(Arguments::Extra, argv[extra_at]);
}

}  // namespace tickwise
