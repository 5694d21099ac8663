#pragma once

// The command line: the options wherever they stand, and the rate.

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
};

// The rate argument as a decimal number: ASCII blanks skipped, one optional
// sign directly before the digits, digits, then optionally a '.' or ','
// directly followed by more digits; a ':' directly after starts a second
// rate read the same way; anything else after is ignored. No digits give 0.
Rate parse_rate(const char* text);

// The options wherever they stand, the first other argument as the rate;
// "--" ends the options. A dash and a letter is an option (-h, -V), a dash
// and anything else a rate (-10).
struct Arguments {
    // The first option that acts. Reading: --reading TIME or --behind SECONDS;
    // Readings: --readings; Forget: --forget-readings.
    enum Action { Run, Help, Version, Unknown, Missing, Reading, Readings, Forget } action = Run;
    bool dry_run = false;
    bool quiet = false;             // no line for a new baseline
    const char* rate = nullptr;     // null: a recording run
    const char* unknown = nullptr;  // the option not recognised, or the one missing its value
    const char* reading = nullptr;  // --reading's time, or --behind's seconds
    bool behind = false;            // the reading is --behind's
};

Arguments parse_arguments(int argc, char** argv);

}  // namespace tickwise
