#pragma once

// Numbers as tickwise writes them: from their exact binary value, a fixed
// number of decimals, halfway cases away from zero.

#include <cstddef>

namespace tickwise {

// A sign, the 39 digits of 2^128, the point, nine decimals.
inline constexpr std::size_t DECIMAL_MAX = 50;

// `value` with `decimals` (0 to 9) digits after `point`; a '-' when its sign
// bit is set, also where it rounds to zero; "nan" and "infinity" spelled
// out. |value| below 2^128 (every float is). Writes no NUL; returns the length.
std::size_t format_exact(double value, int decimals, char point, char* out);

// As format_exact for the readings' lines, `decimals` 0 to 3, into `size`
// bytes with a NUL after the text: format_decimal(10.5712, 2, ',', ...)
// writes "10,57". A '-' only below zero, even where it rounds to zero
// ("-0.00"). Returns the length; 0 (and "" where size allows) for a value
// not finite or of 2^64 or more, other decimals, or too small a buffer.
std::size_t format_decimal(double value, int decimals, char point, char* out, std::size_t size);

// Seconds beyond a limit, as a person reads them: `value` to the nanosecond
// with `point` and no trailing zeros ("86401", "86400.0000001"), and where
// that would read as the limit itself, or within it, one nanosecond further
// out, so a value past the limit never prints as the limit. Returns the
// length; 0 (and "" where size allows) for a value not finite, of 1e9 s or
// more either way, or too small a buffer.
std::size_t format_beyond(double value, double limit, char point, char* out, std::size_t size);

}  // namespace tickwise
