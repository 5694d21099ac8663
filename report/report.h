#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "report/catalog.h"

namespace tickwise {

// Longest %f text: a sign, the 39 digits of the largest float, the point and six decimals.
inline constexpr std::size_t FIXED6_MAX = 47;
// "Www Mmm dd hh:mm:ss yyyy\n"
inline constexpr std::size_t CALENDAR_MAX = 25;

// Six decimals, halfway cases rounded away from zero; the sign bit decides the
// minus sign; nan and infinity spelled out. Returns the length written.
std::size_t format_fixed6(float value, char* out);

// The calendar text of a calendar time in local time, with its line end; empty
// for a negative time or one that cannot be converted. Returns the length written.
std::size_t calendar_text(std::int32_t time, char* out);

// Writes all of a buffer to fd, retrying short writes. Returns 0 or an errno value.
int write_all(int fd, const void* data, std::size_t size);

// The report of a run, gathered whole and written with one write.
class Report {
public:
    Report(const MessageCatalog& catalog, int fd) : catalog_(catalog), fd_(fd) {}

    // Prints one message; values fill its conversions in order. A %d or %s
    // value is an integer held exactly in the double.
    void print(MessageKey key, std::initializer_list<double> values = {});

    // Adds a text as it is.
    void put(std::string_view s);

    std::string_view text() const { return {buffer_, length_}; }

    // Writes what is gathered to the report's file descriptor. Returns 0 or
    // the errno value of the first write that failed.
    int flush();

private:
    const MessageCatalog& catalog_;
    int fd_;
    char buffer_[4096];
    std::size_t length_ = 0;
    int error_ = 0;
};

}  // namespace tickwise
