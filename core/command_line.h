#pragma once

// The command line: the options wherever they stand, and the rate.

#include <cstddef>
#include <string_view>
#include <optional>

namespace tickwise {

// The rate argument, in seconds the clock loses a day: RATE, or RATE:OFFRATE
// when the hardware clock, which counts the time powered off or suspended,
// loses at its own rate.
struct Rate {
    float per_day = 0.0f;                // the nearest float to the decimal value
    std::optional<float> off_per_day;    // after a colon: the hardware clock's
    bool in_range = true;                // each magnitude, as a float, under MAX_RATE
    bool has_digits = false;             // no digits at all count as 0
    bool off_has_digits = false;         // the second rate's: a colon with none after it is refused
    bool well_formed = true;             // false: a colon, but not RATE:OFFRATE (refused)
};

// The rate argument as a decimal number: ASCII blanks skipped, one optional
// sign directly before the number, digits, then optionally a '.' or ','
// directly followed by more digits (".5" and "-.5" too, without the digits
// before); anything else after is ignored. No digits give 0. With a colon
// anywhere it is RATE:OFFRATE: the first rate with digits and ending right at
// the colon, the second read the same way, and no other colon; otherwise not
// well formed ("1e3:2", "10 :5", "10.:5", ":5", "10:5:3").
Rate parse_rate(const char* text);

// The options wherever they stand, in order as GNU tools read them; the first
// other argument is the rate, "--" ends the options. A dash and a letter is
// an option (-h, -V, -q), a dash and anything else a rate (-10, -.5).
// --reading, --behind, --forget-reading and --directory take the next word,
// whatever it starts with, or the text after "=" ("--reading=12:00:00").
struct Arguments {
    // Reading: --reading TIME or --behind SECONDS; Readings: --readings;
    // Forget: --forget-readings; ForgetOne: --forget-reading N; Status:
    // --status, with a rate or none. Help and Version act where they stand; what
    // stands before them is checked, what follows is not. The rest are
    // refusals: Unknown, an option not recognised; Missing, one without its
    // value; Twice, a second of the reading options; Extra, an argument
    // beyond the rate, or any with a reading option; Unquoted, a date alone
    // for --reading, and its time as the next argument; SetAlone, --set
    // without --reading or --behind.
    enum Action {
        Run, Help, Version, Unknown, Missing, Reading, Readings, Forget, ForgetOne, Status, Twice, Extra, Unquoted, SetAlone
    } action = Run;
    bool dry_run = false;
    bool quiet = false;             // no line for a new baseline
    const char* rate = nullptr;     // null: a recording run (Status: the timers' rates)
    bool automatic = false;         // the rate is "auto": the rates the readings give, at each run
    const char* directory = nullptr;  // --directory DIR: where the files are kept; null: the current one
    // Unknown, Missing: the option; Twice: the second option's name; Extra:
    // the argument; Unquoted: the time after the date.
    const char* unknown = nullptr;
    const char* first = nullptr;    // Twice, Extra: the reading option given first, by name
    const char* reading = nullptr;  // --reading's time, --behind's seconds, or --forget-reading's number
    bool behind = false;            // the reading is --behind's
    bool set = false;               // --set: the clock set to the reading
    // ForgetOne: the reading's number, 1 for the first; 0 when the text is
    // not a whole number from 1 (digits alone); held at READING_NUMBER_HELD.
    std::size_t forget = 0;
};

// The rate argument that runs at the rates the readings give.
inline constexpr std::string_view AUTO = "auto";

// Beyond any count of readings kept: a larger number is held here.
inline constexpr std::size_t READING_NUMBER_HELD = 1'000'000;

Arguments parse_arguments(int argc, char** argv);

}  // namespace tickwise
