#pragma once

// The message catalogue: one text per report key and per diagnostic, chosen
// per edition at build time. The texts are stored in code page 850 (the
// English edition's are ASCII) and converted at output. The Spanish texts are
// written in UTF-8 and turned into code page 850 by the compiler (_cp850).

#include <array>
#include <cstddef>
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

// The diagnostics, each with the number of values it takes. A text is one
// line without the program's name or the line end; each %s takes the next
// value given with the key, and every catalogue's text has as many %s as its
// key takes values (checked when the catalogue is compiled).
#define TICKWISE_DIAGNOSTICS(X)                                                    \
    X(DIAG_DIRECTORY_REMOVED, 0)                                                   \
    X(DIAG_CANNOT_REMOVE_LEFTOVER, 2)     /* the file, why */                       \
    X(DIAG_CANNOT_READ_CLOCK, 0)                                                   \
    X(DIAG_CANNOT_READ_STATE, 0)                                                   \
    X(DIAG_REFUSED_SYMLINK, 1)           /* the file */                             \
    X(DIAG_REFUSED_NOT_REGULAR, 1)       /* the file */                             \
    X(DIAG_REFUSED_HARD_LINKS, 1)        /* the file */                             \
    X(DIAG_DAMAGED_SHORT, 0)                                                       \
    X(DIAG_DAMAGED_NAN_CARRY, 0)                                                   \
    X(DIAG_DAMAGED_NEGATIVE_CARRY, 0)                                              \
    X(DIAG_DAMAGED_INFINITE_CARRY, 0)                                              \
    X(DIAG_DAMAGED_CARRY_OVER_A_SECOND, 0)                                         \
    X(DIAG_CANNOT_RECORD_STATE, 1)       /* the file's full path */ \
    X(DIAG_BASELINE_RECORDED, 1)         /* the state file's full path */          \
    X(DIAG_UNKNOWN_OPTION, 1)            /* the option, echoed */                  \
    X(DIAG_RATE_OUT_OF_RANGE, 1)         /* the rate as given, echoed */           \
    X(DIAG_RATE_NO_DIGITS, 1)            /* the rate as given, echoed */           \
    X(DIAG_RECORD_AHEAD, 2)              /* the record's date and time, the clock's */ \
    X(DIAG_RECORD_TOO_OLD, 2)            /* the record's date and time, the clock's */ \
    X(DIAG_STEP_OVER_A_DAY, 3)           /* seconds, elapsed seconds, rate */      \
    X(DIAG_NTP_WARNING, 0)                                                         \
    X(DIAG_CANNOT_SAVE_STATE, 1)         /* the file's full path */ \
    X(DIAG_CANNOT_SET_CLOCK, 0)                                                    \
    X(DIAG_CANNOT_RESTORE, 3)            /* what failed, why, why the old record cannot go back */ \
    X(DIAG_RESTORED_NOT_FLUSHED, 3)      /* what failed, why, why the old record's flush failed */ \
    X(DIAG_CANNOT_OPEN_RTC, 2)           /* device, why */                         \
    X(DIAG_CANNOT_READ_ADJTIME, 1)       /* why */                                 \
    X(DIAG_CANNOT_READ_CLOCK_FOR_RTC, 1) /* why */                                 \
    X(DIAG_CANNOT_SET_RTC, 2)            /* device, why */                         \
    X(DIAG_CANNOT_OPEN_DIRECTORY, 1)     /* the directory */ \
    X(DIAG_LOCK_HELD, 1)                 /* the directory */ \
    X(DIAG_CANNOT_LOCK, 1)               /* the directory */ \
    X(DIAG_CANNOT_WRITE_REPORT, 0)                                                 \
    X(DIAG_DRY_RUN_STOPPED, 0)                                                     \
    X(DIAG_DRY_RUN_STEP, 1)              /* seconds */                             \
    X(DIAG_DRY_RUN_BASELINE, 0)                                                    \
    X(DIAG_DRY_RUN_NOTHING, 0)                                                     \
    X(DIAG_DRY_RUN_RTC_LOCAL, 2)         /* device, date and time */               \
    X(DIAG_DRY_RUN_RTC_UTC, 2)           /* device, date and time */               \
    X(DIAG_DRY_RUN_STEP_THEN_STOPPED, 1) /* seconds */                             \
    X(DIAG_CANNOT_READ_CLOCKS, 0)                                                  \
    X(DIAG_CANNOT_SAVE_CLOCKS, 1)        /* the file's full path */ \
    X(DIAG_CLOCKS_ONE_RATE, 1)           /* why, another key's text */             \
    X(DIAG_CLOCKS_BOOTS_UNCOUNTED, 0)                                              \
    X(DIAG_CLOCKS_MISSING, 0)                                                      \
    X(DIAG_CLOCKS_DAMAGED, 0)                                                      \
    X(DIAG_CLOCKS_MISMATCHED, 0)                                                   \
    X(DIAG_NO_BOOT_ID, 1)                /* why */                                 \
    X(DIAG_NOT_A_TIME, 1)                /* the reading, echoed */                 \
    X(DIAG_NO_SUCH_TIME, 1)              /* the reading, echoed */                 \
    X(DIAG_NOT_SECONDS, 1)               /* the value, echoed */                   \
    X(DIAG_OPTION_NEEDS_VALUE, 1)        /* the option */                          \
    X(DIAG_OFFSET_OVER_A_DAY, 1)         /* seconds */                             \
    X(DIAG_READING_MISSES, 1)            /* seconds */                             \
    X(DIAG_DAMAGED_READINGS, 0)                                                    \
    X(DIAG_CANNOT_READ_READINGS, 0)                                                \
    X(DIAG_CANNOT_SAVE_READINGS, 1)      /* the file's full path */ \
    X(DIAG_CANNOT_REMOVE_READINGS, 1)    /* the file's full path */ \
    X(DIAG_READINGS_FORGOTTEN, 2)        /* how many, the readings file's full path */ \
    X(DIAG_NO_READINGS_TO_FORGET, 0)                                               \
    X(DIAG_DRY_RUN_FORGET, 0)                                                      \
    X(DIAG_DRY_RUN_KEEP_CLOCKS, 0)                                                 \
    X(DIAG_DRY_RUN_KEEP_READINGS, 0)                                               \
    X(DIAG_READINGS_NOT_COUNTED, 0)                                                \
    X(DIAG_OFF_RATE_NO_DIGITS, 1)        /* the rate as given, echoed */           \
    X(DIAG_DRY_RUN_READING, 0)                                                     \
    X(DIAG_TWO_ACTIONS, 2)               /* the option given first, the second */  \
    X(DIAG_OPTION_TWICE, 1)              /* the option */                          \
    X(DIAG_EXTRA_RATE, 1)                /* the argument, echoed */                \
    X(DIAG_RATE_WITH_OPTION, 2)          /* the argument, echoed; the option */    \
    X(DIAG_QUOTE_READING, 3)             /* the date, echoed; the date and the time, echoed */ \
    X(DIAG_RATE_MALFORMED, 1)            /* the rate as given, echoed */           \
    X(DIAG_OFFSET_FAR_OVER_A_DAY, 0)                                               \
    X(DIAG_SET_WITHOUT_READING, 0)                                                 \
    X(DIAG_NOT_A_READING_NUMBER, 1)      /* the number as given, echoed */         \
    X(DIAG_NO_SUCH_READING, 2)           /* the number as given, echoed; readings kept */ \
    X(DIAG_READING_FORGOTTEN, 2)         /* number, readings kept */               \
    X(DIAG_LATEST_READING_FORGOTTEN, 2)  /* number, readings kept */               \
    X(DIAG_ONLY_READING_FORGOTTEN, 0)                                              \
    X(DIAG_DRY_RUN_FORGET_READING, 1)    /* number */                              \
    X(DIAG_DRY_RUN_SET_FORWARD, 1)       /* seconds */                             \
    X(DIAG_DRY_RUN_SET_BACK, 1)          /* seconds */                             \
    X(DIAG_RUN_AS_ROOT, 0)               /* after a refused permission's why */     \
    X(DIAG_WAITING_FOR_LOCK, 1)          /* the directory */                        \
    X(DIAG_WAITING_FOR_RTC, 1)           /* the device */                           \
    X(DIAG_FIRST_READING, 1)             /* the readings file's full path */        \
    X(DIAG_ONE_READING_FORGOTTEN, 1)     /* the readings file's full path */        \
    X(DIAG_DAMAGED_READINGS_REMOVED, 1)  /* the readings file's full path */        \
    X(DIAG_UNREAD_READINGS_REMOVED, 1)   /* the readings file's full path */        \
    X(DIAG_DRY_RUN_KEEP_CLOCKS_NO_RTC, 0)                                           \
    /* The lines of a reading on standard output, without the program's name. */ \
    X(READING_BEHIND, 3)                 /* number, seconds, uncertainty */        \
    X(READING_AHEAD, 3)                  /* number, seconds, uncertainty */        \
    X(READING_SINCE, 4)                  /* number, days, seconds lost, stepped */ \
    X(READING_LEFT_OUT, 1)               /* number */                              \
    X(READING_RATE, 2)                   /* rate, uncertainty */                   \
    X(READING_RATES, 4)                  /* rate, its, off rate, its */            \
    X(READING_ONE_RATE_WHY, 0)                                                     \
    X(READING_SWITCH_TIMER, 2)           /* the timer now, the one to use */       \
    X(READING_ENABLE_TIMER, 1)           /* the timer to use */                    \
    X(READING_NO_TIMER_GAINS, 1)         /* rate */                                \
    X(READING_NO_TIMER_FAST, 1)          /* rate */                                \
    X(READING_READ_AGAIN, 1)             /* date and time */                       \
    X(READING_TOO_UNCERTAIN, 3)          /* rate, uncertainty, date and time */    \
    X(READING_LISTED, 5)                 /* number, date and time, seconds, uncertainty, residual */ \
    X(READING_LISTED_ALONE, 4)           /* number, date and time, seconds, uncertainty */ \
    X(READING_UNCONFIRMED, 2)            /* number, number */                      \
    X(READING_CONFIRMED, 2)              /* number, the number it agrees with */   \
    X(READING_OUTLIER, 4)                /* number, seconds, uncertainty, number */ \
    X(READING_SHIFT, 3)                  /* number, the next number, number */     \
    X(READING_NOT_FITTED, 2)             /* number, why: another key's text */     \
    X(READING_WHY_UNCONFIRMED, 0)                                                  \
    X(READING_WHY_OUTLIER, 0)                                                      \
    X(READING_WHY_SHIFT, 0)                                                        \
    X(READING_ONE_RATE_UNCERTAIN, 0)                                               \
    X(READING_LEFT_OUT_NTP, 1)           /* number */                              \
    X(READING_TIMER_AGREES, 1)           /* the timer enabled */                    \
    X(READING_TIMERS_TWICE, 1)           /* how many */                             \
    X(DIAG_READING_UNDER_NTP, 0)                                                   \
    X(READING_SET_FORWARD, 1)            /* seconds */                             \
    X(READING_SET_BACK, 1)               /* seconds */                             \
    X(READING_NONE, 1)                   /* the readings file's full path */        \
    X(READING_FILE, 1)                   /* the readings file's full path */        \
    X(READING_LISTED_AHEAD, 5)           /* as READING_LISTED */                    \
    X(READING_LISTED_ALONE_AHEAD, 4)     /* as READING_LISTED_ALONE */              \
    X(READING_SINCE_GAINED, 4)           /* number, days, seconds gained, stepped */ \
    X(READING_ALONE, 1)                  /* number */                              \
    X(READING_ZONE_LIKE, 1)              /* number */                              \
    X(READING_DUE_AFTER, 1)              /* date and time */                       \
    /* auto, on standard error. */                                                \
    X(DIAG_AUTO_NO_READINGS, 0)                                                    \
    X(DIAG_AUTO_READ_AGAIN, 1)           /* date and time */                       \
    X(DIAG_AUTO_TOO_FAST, 1)             /* rate */                                \
    X(DIAG_AUTO_UNCHECKED, 1)            /* date and time */                       \
    X(DIAG_AUTO_DISPUTED, 0)                                                       \
    X(DIAG_AUTO_TWO_RATES_NEEDED, 0)                                               \
    X(DIAG_AUTO_RATE, 3)                 /* rate used, the fit's rate, its +- */   \
    X(DIAG_AUTO_RATES, 6)                /* both used, the fit's rate, +-, off rate, +- */ \
    X(DIAG_READING_DUE, 0)                                                         \
    X(READING_DISAGREES, 4)              /* number, the number, seconds, uncertainty */ \
    X(READING_OUTVOTED, 4)               /* number, the two numbers, number */     \
    X(READING_WHY_OUTVOTED, 0)                                                     \
    /* --status, on standard output. */                                           \
    X(STATUS_DIRECTORY, 1)               /* the directory's full path */            \
    X(STATUS_RECORD, 2)                  /* date and time, the carry */             \
    X(STATUS_NO_RECORD, 0)                                                         \
    X(STATUS_RECORD_UNUSABLE, 0)                                                   \
    X(STATUS_TIMER, 1)                   /* the unit */                             \
    X(STATUS_NO_TIMER, 0)                                                          \
    X(STATUS_OWED, 2)                    /* rate, seconds owed */                   \
    X(STATUS_OWED_TWO, 3)                /* rate, off rate, seconds owed */         \
    X(STATUS_OWED_UNKNOWN, 1)            /* the rate or rates as given */           \
    X(STATUS_AUTO_NO_RATE, 0)                                                      \
    X(STATUS_READINGS, 4)                /* how many, first, last, days */          \
    X(STATUS_NO_READINGS, 0)                                                       \
    X(STATUS_READINGS_UNUSABLE, 0)                                                 \
    X(STATUS_BEHIND_NOW, 2)              /* seconds, uncertainty */                 \
    X(STATUS_AHEAD_NOW, 2)               /* seconds, uncertainty */                 \
    X(STATUS_MEASURED, 1)                /* seconds */                              \
    X(STATUS_RTC_UTC, 1)                 /* device */                               \
    X(STATUS_RTC_LOCAL, 1)               /* device */                               \
    X(STATUS_RTC_ADJTIME, 2)             /* device, why */                          \
    X(STATUS_NO_RTC, 0)                                                            \
    X(STATUS_NTP, 0)                                                               \
    X(STATUS_NO_NTP, 0)                                                            \
    X(DIAG_UNKNOWN_ERROR, 1)             /* errno value, for one the catalogue has no text for */

enum DiagnosticKey {
#define TICKWISE_DIAGNOSTIC_KEY(key, values) key,
    TICKWISE_DIAGNOSTICS(TICKWISE_DIAGNOSTIC_KEY)
#undef TICKWISE_DIAGNOSTIC_KEY
    DIAG_COUNT,
};

// The number of values each key takes.
inline constexpr std::array<std::size_t, DIAG_COUNT> DIAGNOSTIC_VALUES = {
#define TICKWISE_DIAGNOSTIC_VALUES(key, values) values,
    TICKWISE_DIAGNOSTICS(TICKWISE_DIAGNOSTIC_VALUES)
#undef TICKWISE_DIAGNOSTIC_VALUES
};

// The text of an errno value.
struct ErrorText {
    int error;
    std::string_view text;
};

// A diagnostic's text, by its key.
struct KeyedText {
    DiagnosticKey key;
    std::string_view text;
};

// Report texts are formats with the conversions %f (a float, six decimals),
// %d (an integer) and %s (a calendar text, which ends its own line); each
// holds its line ends.
struct MessageCatalog {
    std::string_view program;   // the edition's name, which starts its diagnostics
    std::string_view usage;     // --help
    std::string_view try_help;  // its own line after a refused command line, without the program's name
    std::string_view timer;     // the start of the edition's timer units, "tickwise@"
    char decimal_point;         // in the numbers of the readings' lines
    std::array<std::string_view, MSG_COUNT> texts;
    std::array<std::string_view, DIAG_COUNT> diagnostics;
    // The edition's errno texts; none: the C library's own, which are
    // English, as the program never sets a locale.
    std::span<const ErrorText> errors;
};

extern const MessageCatalog CATALOG_EN;
extern const MessageCatalog CATALOG_ES;

// Never defined: called only while a catalogue is compiled, so that a key
// given twice (or left out) stops the build, naming the fault.
void diagnostic_text_given_twice_or_left_out();

// The diagnostics' texts placed by their keys, one for each key.
template <std::size_t N>
consteval std::array<std::string_view, DIAG_COUNT> by_key(const KeyedText (&texts)[N]) {
    static_assert(N == DIAG_COUNT, "one text for each diagnostic");
    std::array<std::string_view, DIAG_COUNT> placed;
    std::array<bool, DIAG_COUNT> given{};
    for (const KeyedText& t : texts) {
        if (given[t.key]) diagnostic_text_given_twice_or_left_out();
        given[t.key] = true;
        placed[t.key] = t.text;
    }
    return placed;
}

// The letters and marks of Spanish beyond ASCII, and the ± of an
// uncertainty: the byte of each in code page 850 and its code point, which is
// also its byte in Latin-1 (ISO-8859-1 and ISO-8859-15 agree on every one).
struct Letter {
    unsigned char cp850;
    char32_t code_point;
};

inline constexpr Letter LETTERS[] = {
    {0xA0, U'á'}, {0x82, U'é'}, {0xA1, U'í'}, {0xA2, U'ó'}, {0xA3, U'ú'},
    {0xB5, U'Á'}, {0x90, U'É'}, {0xD6, U'Í'}, {0xE0, U'Ó'}, {0xE9, U'Ú'},
    {0xA4, U'ñ'}, {0xA5, U'Ñ'}, {0x81, U'ü'}, {0x9A, U'Ü'},
    {0xA8, U'¿'}, {0xAD, U'¡'}, {0xA6, U'ª'}, {0xA7, U'º'}, {0xAE, U'«'}, {0xAF, U'»'},
    {0xF1, U'±'},
};

// Two bytes in UTF-8 and one in Latin-1, each.
static_assert([] {
    for (const Letter& l : LETTERS)
        if (l.cp850 < 0x80 || l.code_point < 0xA0 || l.code_point > 0xFF) return false;
    return true;
}());

// The code point of a byte of code page 850 above 0x7F; 0 for a byte that is
// none of the letters.
constexpr char32_t cp850_letter(unsigned char c) {
    for (const Letter& l : LETTERS)
        if (l.cp850 == c) return l.code_point;
    return 0;
}

// Whether every byte above 0x7F of a text is one of the letters.
constexpr bool letters_known(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) > 0x7F && cp850_letter(static_cast<unsigned char>(c)) == 0) return false;
    return true;
}

// The number of %s in a text. (No find(): under the sanitizers GCC cannot
// evaluate its pointer test while compiling.)
constexpr std::size_t values_in(std::string_view text) {
    std::size_t n = 0;
    for (std::size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == '%' && text[i + 1] == 's') ++n, ++i;
    return n;
}

// What a catalogue gets wrong: the first diagnostic whose text has another
// number of %s than its key takes values, DIAG_COUNT + 1 for a byte that is
// none of the letters, or DIAG_COUNT when all is right.
constexpr DiagnosticKey catalogue_fault(const MessageCatalog& catalog) {
    for (std::size_t key = 0; key < DIAG_COUNT; ++key)
        if (values_in(catalog.diagnostics[key]) != DIAGNOSTIC_VALUES[key]) return static_cast<DiagnosticKey>(key);
    bool known = letters_known(catalog.program) && letters_known(catalog.usage) && letters_known(catalog.try_help);
    for (std::string_view text : catalog.texts) known = known && letters_known(text);
    for (std::string_view text : catalog.diagnostics) known = known && letters_known(text);
    for (const ErrorText& e : catalog.errors) known = known && letters_known(e.text);
    return known ? DIAG_COUNT : static_cast<DiagnosticKey>(DIAG_COUNT + 1);
}

// Stops the build of a catalogue with a fault, naming it in the template's
// argument: the key of a text with too many or too few %s
// ("CatalogueCheck<tickwise::DIAG_CANNOT_OPEN_RTC>"), or DIAG_COUNT + 1 for a
// byte that is none of the letters.
template <DiagnosticKey fault>
struct CatalogueCheck {
    static_assert(fault == DIAG_COUNT, "a diagnostic's %s do not match its key's values, or a byte is no letter");
    static constexpr bool passed = true;
};

// UTF-8 text to code page 850 while it is compiled: "Última"_cp850 is
// "\xE9ltima". Every character beyond ASCII must be one of the letters.

// One character of UTF-8: its code point and length in bytes; length 0 for
// bytes that are no UTF-8.
struct Utf8Character {
    char32_t code_point;
    std::size_t length;
};

constexpr Utf8Character decode_utf8(std::string_view s) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return {lead, 1};
    const std::size_t length = lead >= 0xF8 ? 0 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || length > s.size()) return {0, 0};
    char32_t code_point = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return {0, 0};
        code_point = code_point << 6 | (byte(i) & 0x3F);
    }
    return {code_point, length};
}

// Writes the code page 850 form of UTF-8 text to out (when given). Returns
// its length, or -1 when the text holds a character none of the letters or
// bytes that are no UTF-8.
constexpr std::ptrdiff_t utf8_to_cp850(std::string_view utf8, char* out = nullptr) {
    std::ptrdiff_t n = 0;
    while (!utf8.empty()) {
        const Utf8Character c = decode_utf8(utf8);
        if (c.length == 0) return -1;
        unsigned char byte = 0;
        if (c.code_point < 0x80) {
            byte = static_cast<unsigned char>(c.code_point);
        } else {
            for (const Letter& l : LETTERS)
                if (l.code_point == c.code_point) byte = l.cp850;
            if (byte == 0) return -1;
        }
        if (out != nullptr) out[n] = static_cast<char>(byte);
        ++n;
        utf8.remove_prefix(c.length);
    }
    return n;
}

// A string literal as a template argument.
template <std::size_t N>
struct Utf8Literal {
    char bytes[N];
    consteval Utf8Literal(const char (&text)[N]) {
        for (std::size_t i = 0; i < N; ++i) bytes[i] = text[i];
    }
    constexpr std::string_view view() const { return {bytes, N - 1}; }
};

// The code page 850 bytes of a literal, in static storage.
template <Utf8Literal text>
struct Cp850Text {
    static constexpr std::ptrdiff_t size = utf8_to_cp850(text.view());
    static_assert(size >= 0, "a character beyond ASCII that is none of the letters code page 850 is written in");
    static constexpr std::array<char, size < 0 ? 0 : static_cast<std::size_t>(size)> bytes = [] {
        std::array<char, size < 0 ? 0 : static_cast<std::size_t>(size)> converted{};
        utf8_to_cp850(text.view(), converted.data());
        return converted;
    }();
};

template <Utf8Literal text>
consteval std::string_view operator""_cp850() {
    return {Cp850Text<text>::bytes.data(), Cp850Text<text>::bytes.size()};
}

}  // namespace tickwise
