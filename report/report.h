#pragma once

// The report of a correcting run and the diagnostics of any run, gathered in
// memory and written whole: the report to standard output, then the
// diagnostics to standard error, both in the encoding chosen at start.

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

#include "platform/datetime.h"
#include "report/catalog.h"

namespace tickwise {

// Code page 850 is the catalogues' own and what the old console shows;
// UTF-8 is for the journal and for a locale that names it; Latin-1 for a
// locale of ISO-8859-1 or ISO-8859-15, which agree on every Spanish letter.
enum class Encoding { Cp850, Utf8, Latin1 };

// UTF-8 when standard output is the journal; else by the first non-empty of
// LC_ALL, LC_CTYPE and LANG (null counts as empty), language[_territory]
// [.codeset][@modifier], its codeset compared as the C library does, in any
// case and with only its letters and digits: UTF-8 for utf8 ("es_ES.UTF-8",
// "C.utf8", "es_MX.UTF-8@euro"), Latin-1 for iso88591 or iso885915
// ("es_ES.ISO-8859-1", "es_ES.iso885915@euro") and for no codeset with the
// modifier euro ("es_ES@euro"); else code page 850.
Encoding choose_encoding(bool journal, const char* lc_all, const char* lc_ctype, const char* lang);

// Longest %f text: a sign, the 39 digits of the largest float, the point and six decimals.
inline constexpr std::size_t FIXED6_MAX = 47;
// "Www Mmm dd hh:mm:ss yyyy\n", with room for any year a C int holds.
inline constexpr std::size_t CALENDAR_MAX = 32;

// Six decimals, halfway cases rounded away from zero; the sign bit decides the
// minus sign; nan and infinity spelled out. Returns the length written.
std::size_t format_fixed6(float value, char* out);

// The calendar text of a calendar time (seconds since 1970) in local time,
// with its line end; empty for a negative time or one that cannot be
// converted. Returns the length written.
std::size_t calendar_text(std::int64_t time, char* out);

// "yyyy-mm-dd hh:mm:ss" in local time, for the diagnostics.
inline constexpr std::size_t DATE_MAX = 32;

// The date text of a calendar time (seconds since 1970) in local time;
// empty when it cannot be converted. Returns the length written.
std::size_t date_text(std::int64_t time, char* out);
// The same of a date and time as a clock keeps them.
std::size_t date_text(const DATETIME& time, char* out);

// What a correcting run measured, as the report shows it first.
struct Measurement {
    std::int64_t last_update = 0;  // calendar times, seconds since 1970
    std::int64_t now = 0;
    float elapsed = 0.0f;          // seconds
    float accrued = 0.0f;          // seconds the clock lost over elapsed
    float carried_in = 0.0f;       // seconds carried from earlier runs
};

// A clock reading as the report shows it.
struct ClockFields {
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    int hundredths = 0;
};

class Report {
public:
    Report(const MessageCatalog& catalog, int fd, Encoding encoding = Encoding::Cp850)
        : catalog_(catalog), fd_(fd), encoding_(encoding) {}

    // The heading, the two calendar lines, the elapsed time, the delay, and
    // the summary row's first two entries.
    void measurement(const Measurement& m);
    // The summary row's last entry.
    void total(float total);
    // The lone line end before the clock lines.
    void line_break();
    void clock_before(const ClockFields& clock);
    void clock_after(const ClockFields& clock);

    // Adds a text of the catalogue, in the report's encoding.
    void put(std::string_view s);
    // A line of the catalogue's, with its values, as Diagnostics::plain makes it.
    template <DiagnosticKey key, class... Values>
    void say(const Values&... values);
    // A line end, when the report has any bytes and they do not end in one:
    // a terminal's prompt then starts on a line of its own.
    void end_line();

    std::string_view text() const { return {buffer_, length_}; }
    const MessageCatalog& catalog() const { return catalog_; }

    // Writes what is gathered to the report's file descriptor. Returns 0 or
    // the errno value of the first write that failed.
    int flush();

private:
    struct Value;
    void message(MessageKey key, std::initializer_list<Value> values = {});
    void put_bytes(std::string_view s);
    friend class Diagnostics;

    const MessageCatalog& catalog_;
    int fd_;
    Encoding encoding_;
    char buffer_[4096];
    std::size_t length_ = 0;
    char last_ = '\n';  // the last byte put; a line end while there is none
    int error_ = 0;
};

// Lines for standard error, each "program: what: why" from the catalogue,
// held until the report is out. A line never overruns: what does not fit in
// CAPACITY bytes is dropped, and each line kept still ends.
class Diagnostics {
public:
    static constexpr std::size_t CAPACITY = 8192;
    // Bytes of a user's argument echoed; a longer one is cut there and marked "...".
    static constexpr std::size_t ECHO_MAX = 64;

    // A value for a %s: a text as it is (a path, a time), a number, a user's
    // argument, or the catalogue's text of another key or of an errno value.
    class Value {
    public:
        Value(std::string_view text) : text_(text) {}
        Value(const char* text) : text_(text != nullptr ? text : "") {}
        Value(DiagnosticKey key) : kind_(Key), number_(key) {}
        // Another key's text whose one %s is the kept file `name`, by its full path.
        Value(DiagnosticKey key, const char* name) : kind_(Key), text_(name != nullptr ? name : ""), number_(key) {}
        // A kept file by its full path in the run's directory (set_directory).
        static Value file(const char* name) {
            Value v(name);
            v.kind_ = File;
            return v;
        }
        static Value error(int error) { return {Error, error}; }
        // A decimal integer, such as seconds.
        static Value number(std::int64_t number) { return {Number, number}; }
        // A user's argument, its bytes as given, cut to ECHO_MAX.
        static Value echo(const char* argument) {
            Value v(argument);
            v.kind_ = Echo;
            return v;
        }

    private:
        friend class Diagnostics;
        enum Kind { Text, Key, Error, Number, Echo, File } kind_ = Text;
        Value(Kind kind, std::int64_t number) : kind_(kind), number_(number) {}
        std::string_view text_;
        std::int64_t number_ = 0;
    };

    explicit Diagnostics(const MessageCatalog& catalog, Encoding encoding = Encoding::Cp850)
        : catalog_(catalog), encoding_(encoding) {}

    // The edition's catalogue, for the numbers written with its decimal point.
    const MessageCatalog& catalog() const { return catalog_; }

    // One line: the program's name, ": ", then the key's text, its %s filled
    // in order by the values, exactly as many as the key takes.
    template <DiagnosticKey key, class... Values>
    void line(const Values&... values) {
        static_assert(sizeof...(Values) == DIAGNOSTIC_VALUES[key], "a diagnostic takes as many values as its key declares");
        const std::array<Value, sizeof...(Values)> given{Value(values)...};
        put_line(key, given);
    }
    // One line: the key's text, ": ", then the text of an errno value; for a
    // key that takes no values.
    template <DiagnosticKey key>
    void error(int error) {
        static_assert(DIAGNOSTIC_VALUES[key] == 0, "an errno value follows only a diagnostic that takes no values");
        put_error(key, error);
    }
    // As error<key>, for a key chosen at run time among those that take no values.
    void error_of(DiagnosticKey key, int error) { put_error(key, error); }
    // As error_of, for a key whose one value is the kept file `name` (its
    // full path); a refused permission adds how to have it (as root, or
    // through the timer).
    void file_error(DiagnosticKey key, const char* name, int error) { put_error(key, error, name, true); }
    // A failure on the run's directory, naming it; a lock's with the same advice.
    template <DiagnosticKey key>
    void directory_error(int error, bool as_root) {
        static_assert(DIAGNOSTIC_VALUES[key] == 1, "the directory is the key's one value");
        put_error(key, error, nullptr, as_root);
    }
    // The run's directory, by its full path: where kept files are named.
    void set_directory(std::string_view directory);
    std::string_view directory() const { return {directory_, directory_length_}; }
    // The line after one that refuses the command line: where to find help.
    void try_help();
    // A line as line<key> makes it, without the program's name: a report's line.
    template <DiagnosticKey key, class... Values>
    void plain(const Values&... values) {
        static_assert(sizeof...(Values) == DIAGNOSTIC_VALUES[key], "a line takes as many values as its key declares");
        const std::array<Value, sizeof...(Values)> given{Value(values)...};
        put_plain(key, given);
    }


    std::string_view text() const { return {buffer_, length_}; }
    bool empty() const { return length_ == 0; }
    // Writes the lines to fd. Returns 0 or an errno value.
    int flush(int fd);

private:
    void put_line(DiagnosticKey key, std::span<const Value> values);
    void put_plain(DiagnosticKey key, std::span<const Value> values);
    void put_error(DiagnosticKey key, int error, const char* file = nullptr, bool as_root = false);
    void put_file(std::string_view name);
    bool begin_line();
    void end_line();
    void put(std::string_view format, std::span<const Value> values);
    void put_value(const Value& value);
    void put_text(std::string_view s);
    void put_bytes(std::string_view s);
    std::size_t room() const { return length_ < CAPACITY - 1 ? CAPACITY - 1 - length_ : 0; }

    const MessageCatalog& catalog_;
    Encoding encoding_;
    char buffer_[CAPACITY];
    std::size_t length_ = 0;
    char directory_[4096];
    std::size_t directory_length_ = 0;
};

template <DiagnosticKey key, class... Values>
void Report::say(const Values&... values) {
    Diagnostics line(catalog_, encoding_);
    line.plain<key>(values...);
    put_bytes(line.text());
}

}  // namespace tickwise
