#pragma once

// What the command line and a reading's text are read with: blanks, digits,
// and the fraction of a decimal kept for an exact rounding.

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace tickwise {

constexpr bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

inline const char* skip_blanks(const char* p) {
    while (is_blank(*p)) ++p;
    return p;
}

// Copies the digits at `p` to `out`, at most `kept` of them, then a sticky '1'
// where a digit dropped is not 0: past every midpoint between two floating-
// point values a '1' stands for the rest, and strtod's or strtof's rounding
// is still exact. Leaves p after the digits; returns the bytes written.
inline std::size_t copy_fraction(const char*& p, std::size_t kept, char* out) {
    const char* fraction = p;
    while (is_digit(*p)) ++p;
    const std::size_t n = std::min(static_cast<std::size_t>(p - fraction), kept);
    std::memcpy(out, fraction, n);
    if (std::any_of(fraction + n, p, [](char c) { return c != '0'; })) {
        out[n] = '1';
        return n + 1;
    }
    return n;
}

}  // namespace tickwise
