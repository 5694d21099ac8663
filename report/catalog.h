#pragma once

// The message catalogue: one text per report key and per diagnostic, chosen
// per edition at build time. The texts are stored in code page 850 (the
// English edition's are ASCII) and converted at output.

#include <array>
#include <span>
#include <string_view>

namespace tickwise {

enum MessageKey {
    MSG_HEADING_1,
    MSG_HEADING_2,
    MSG_LAST_UPDATE,
    MSG_NOW_STAMP,
    MSG_DIFFERENCE,
    MSG_DELAY_LINE,
    MSG_DELAY,
    MSG_DELAYED,
    MSG_ACCUMULATED,
    MSG_BREAK,
    MSG_BEFORE,
    MSG_AFTER,
    MSG_COUNT
};

// The diagnostics. A text is one line without the program's name or the line
// end; each %s takes the next value given with the key.
enum DiagnosticKey {
    DIAG_DIRECTORY_REMOVED,
    DIAG_CANNOT_REMOVE_LEFTOVER,
    DIAG_CANNOT_READ_CLOCK,
    DIAG_CANNOT_READ_STATE,
    DIAG_REFUSED_SYMLINK,
    DIAG_REFUSED_NOT_REGULAR,
    DIAG_REFUSED_HARD_LINKS,
    DIAG_DAMAGED_SHORT,
    DIAG_DAMAGED_NAN_CARRY,
    DIAG_DAMAGED_NEGATIVE_CARRY,
    DIAG_DAMAGED_INFINITE_CARRY,
    DIAG_DAMAGED_CARRY_OVER_A_SECOND,
    DIAG_CANNOT_RECORD_STATE,
    DIAG_UNKNOWN_OPTION,          // the option
    DIAG_RATE_OUT_OF_RANGE,       // the rate as given
    DIAG_RECORD_AHEAD,            // the record's date and time, the clock's
    DIAG_RECORD_TOO_OLD,          // the record's date and time, the clock's
    DIAG_STEP_OVER_A_DAY,         // seconds, elapsed seconds, rate
    DIAG_NTP_WARNING,
    DIAG_CANNOT_SAVE_STATE,
    DIAG_CANNOT_SET_CLOCK,
    DIAG_CANNOT_RESTORE,          // what failed, why, why the old record cannot go back
    DIAG_CANNOT_OPEN_RTC,         // device, why
    DIAG_CANNOT_READ_ADJTIME,     // why
    DIAG_CANNOT_READ_CLOCK_FOR_RTC,  // why
    DIAG_CANNOT_SET_RTC,          // device, why
    DIAG_CANNOT_OPEN_DIRECTORY,
    DIAG_LOCK_HELD,
    DIAG_CANNOT_LOCK,
    DIAG_CANNOT_WRITE_REPORT,
    DIAG_DRY_RUN_STOPPED,
    DIAG_DRY_RUN_STEP,            // seconds
    DIAG_DRY_RUN_BASELINE,
    DIAG_DRY_RUN_NOTHING,
    DIAG_DRY_RUN_RTC_LOCAL,       // device, date and time
    DIAG_DRY_RUN_RTC_UTC,         // device, date and time
    DIAG_RATE_NO_DIGITS,
    DIAG_BASELINE_RECORDED,
    DIAG_RESTORED_NOT_FLUSHED,
    DIAG_DRY_RUN_STEP_THEN_STOPPED,
    DIAG_REFUSED_CLOCKS,
    DIAG_CANNOT_READ_CLOCKS,
    DIAG_CANNOT_SAVE_CLOCKS,
    DIAG_CLOCKS_ONE_RATE,         // why, a key's text
    DIAG_CLOCKS_MISSING,
    DIAG_CLOCKS_DAMAGED,
    DIAG_CLOCKS_MISMATCHED,
    DIAG_NO_BOOT_ID,              // why
    DIAG_UNKNOWN_ERROR,           // errno value, for one the catalogue has no text for
    DIAG_COUNT
};

// The text of an errno value.
struct ErrorText {
    int error;
    std::string_view text;
};

// Report texts are formats with the conversions %f (a float, six decimals),
// %d (an integer) and %s (a calendar text, which ends its own line); each
// holds its line ends.
struct MessageCatalog {
    std::string_view program;  // the edition's name, which starts its diagnostics
    std::string_view usage;    // --help
    std::array<std::string_view, MSG_COUNT> texts;
    std::array<std::string_view, DIAG_COUNT> diagnostics;
    // The edition's errno texts; none: the C library's own, which are
    // English, as the program never sets a locale.
    std::span<const ErrorText> errors;
};

extern const MessageCatalog CATALOG_EN;
extern const MessageCatalog CATALOG_ES;

// The UTF-8 form of a byte above 0x7F of code page 850: the letters and marks
// of Spanish; empty for any other.
constexpr std::string_view cp850_to_utf8(unsigned char c) {
    switch (c) {
    case 0xA0: return "\xC3\xA1";  // a acute
    case 0x82: return "\xC3\xA9";  // e acute
    case 0xA1: return "\xC3\xAD";  // i acute
    case 0xA2: return "\xC3\xB3";  // o acute
    case 0xA3: return "\xC3\xBA";  // u acute
    case 0xB5: return "\xC3\x81";  // A acute
    case 0x90: return "\xC3\x89";  // E acute
    case 0xD6: return "\xC3\x8D";  // I acute
    case 0xE0: return "\xC3\x93";  // O acute
    case 0xE9: return "\xC3\x9A";  // U acute
    case 0xA4: return "\xC3\xB1";  // n tilde
    case 0xA5: return "\xC3\x91";  // N tilde
    case 0x81: return "\xC3\xBC";  // u diaeresis
    case 0x9A: return "\xC3\x9C";  // U diaeresis
    case 0xA8: return "\xC2\xBF";  // inverted question mark
    case 0xAD: return "\xC2\xA1";  // inverted exclamation mark
    case 0xA6: return "\xC2\xAA";  // feminine ordinal
    case 0xA7: return "\xC2\xBA";  // masculine ordinal
    case 0xAE: return "\xC2\xAB";  // left guillemet
    case 0xAF: return "\xC2\xBB";  // right guillemet
    default: return {};
    }
}

// Whether every byte above 0x7F of every text of a catalogue has a UTF-8 form.
constexpr bool converts_to_utf8(const MessageCatalog& catalog) {
    auto converts = [](std::string_view text) {
        for (char c : text)
            if (static_cast<unsigned char>(c) > 0x7F && cp850_to_utf8(static_cast<unsigned char>(c)).empty())
                return false;
        return true;
    };
    bool all = converts(catalog.program) && converts(catalog.usage);
    for (std::string_view text : catalog.texts) all = all && converts(text);
    for (std::string_view text : catalog.diagnostics) all = all && converts(text);
    for (const ErrorText& e : catalog.errors) all = all && converts(e.text);
    return all;
}

}  // namespace tickwise
