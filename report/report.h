#pragma once

// The report of a correcting run and the diagnostics of any run, gathered in
// memory and written whole: the report to standard output, then the
// diagnostics to standard error.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "report/catalog.h"

namespace tickwise {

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
    Report(const MessageCatalog& catalog, int fd) : catalog_(catalog), fd_(fd) {}

    // The heading, the two calendar lines, the elapsed time, the delay, and
    // the summary row's first two entries.
    void measurement(const Measurement& m);
    // The summary row's last entry.
    void total(float total);
    // The lone line end before the clock lines.
    void line_break();
    void clock_before(const ClockFields& clock);
    void clock_after(const ClockFields& clock);

    // Adds a text as it is.
    void put(std::string_view s);

    std::string_view text() const { return {buffer_, length_}; }

    // Writes what is gathered to the report's file descriptor. Returns 0 or
    // the errno value of the first write that failed.
    int flush();

private:
    struct Value;
    void message(MessageKey key, std::initializer_list<Value> values = {});

    const MessageCatalog& catalog_;
    int fd_;
    char buffer_[4096];
    std::size_t length_ = 0;
    int error_ = 0;
};

// Lines for standard error, each "program: what: why", held until the report
// is out.
class Diagnostics {
public:
    explicit Diagnostics(std::string_view program) : program_(program) {}

    // One line: the program's name, ": ", then the parts as they are.
    void line(std::initializer_list<std::string_view> parts);
    // One line: what, then the text of an errno value.
    void error(std::string_view what, int error);
    // A text as it is, such as the usage after a line that refuses the command line.
    void put(std::string_view text);

    std::string_view text() const { return {buffer_, length_}; }
    bool empty() const { return length_ == 0; }
    // Writes the lines to fd. Returns 0 or an errno value.
    int flush(int fd);

private:
    std::string_view program_;
    char buffer_[2048];
    std::size_t length_ = 0;
};

}  // namespace tickwise
