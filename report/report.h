#pragma once

// The report of a correcting run and the diagnostics of any run, gathered in
// memory and written whole: the report to standard output, then the
// diagnostics to standard error, both in the encoding chosen at start.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "report/catalog.h"

namespace tickwise {

// Code page 850 is the catalogues' own and what the old console shows;
// UTF-8 is for the journal and for a locale that names it.
enum class Encoding { Cp850, Utf8 };

// UTF-8 when standard output is the journal, or when the first non-empty of
// LC_ALL, LC_CTYPE and LANG (null counts as empty) has the codeset UTF-8 or
// utf8, in any case ("es_ES.UTF-8", "C.utf8", "es_MX.UTF-8@euro"); else
// code page 850.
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

    void end_line() {
        if (length_ > 0 && buffer_[length_ - 1] != '\n') put_bytes("\n");
    }
    // Adds a text of the catalogue, in the report's encoding.
    void put(std::string_view s);

    std::string_view text() const { return {buffer_, length_}; }

    // Writes what is gathered to the report's file descriptor. Returns 0 or
    // the errno value of the first write that failed.
    int flush();

private:
    struct Value;
    void message(MessageKey key, std::initializer_list<Value> values = {});
    void put_bytes(std::string_view s);

    const MessageCatalog& catalog_;
    int fd_;
    Encoding encoding_;
    char buffer_[4096];
    std::size_t length_ = 0;
    int error_ = 0;
};

// Lines for standard error, each "program: what: why" from the catalogue,
// held until the report is out.
class Diagnostics {
public:
    // A value for a %s: a text as it is (a path, a number, a time), or the
    // catalogue's text of another key or of an errno value.
    class Value {
    public:
        Value(std::string_view text) : text_(text) {}
        Value(const char* text) : text_(text) {}
        Value(DiagnosticKey key) : kind_(Key), number_(key) {}
        static Value error(int error) { return {Error, error}; }
        // A decimal integer, such as seconds.
        static Value number(std::int64_t number) { return {Number, number}; }
        static Value echo(const char* text) { return Value(text); }

    private:
        friend class Diagnostics;
        enum Kind { Text, Key, Error, Number } kind_ = Text;
        Value(Kind kind, std::int64_t number) : kind_(kind), number_(number) {}
        std::string_view text_;
        std::int64_t number_ = 0;
    };

    explicit Diagnostics(const MessageCatalog& catalog, Encoding encoding = Encoding::Cp850)
        : catalog_(catalog), encoding_(encoding) {}

    // One line: the program's name, ": ", then the key's text, its %s filled
    // in order by the values.
    void line(DiagnosticKey key, std::initializer_list<Value> values = {});
    // One line: the key's text, ": ", then the text of an errno value.
    void error(DiagnosticKey key, int error);
    // The edition's usage, after a line that refuses the command line.
    void usage();
    void try_help() { usage(); }
    template <DiagnosticKey K, class... V>
    void line(const V&... values) { line(K, {Value(values)...}); }
    template <DiagnosticKey K>
    void error(int e) { error(K, e); }

    std::string_view text() const { return {buffer_, length_}; }
    bool empty() const { return length_ == 0; }
    // Writes the lines to fd. Returns 0 or an errno value.
    int flush(int fd);

private:
    void put(std::string_view format, std::initializer_list<Value> values);
    void put_value(const Value& value);
    void put_text(std::string_view s);

    const MessageCatalog& catalog_;
    Encoding encoding_;
    char buffer_[2048];
    std::size_t length_ = 0;
};

}  // namespace tickwise
