#pragma once

// Numbers as tickwise writes them: from their exact binary value, a fixed
// number of decimals, halfway cases away from zero.

#include <cstddef>

namespace tickwise {

// A sign, the 39 digits of 2^128, the point, six decimals.
inline constexpr std::size_t DECIMAL_MAX = 47;

// `value` with `decimals` (0 to 6) digits after `point`; a '-' when its sign
// bit is set, also where it rounds to zero; "nan" and "infinity" spelled
// out. |value| below 2^128 (every float is). Writes no NUL; returns the length.
std::size_t format_exact(double value, int decimals, char point, char* out);

// As format_exact for the readings' lines, `decimals` 0 to 3, into `size`
// bytes with a NUL after the text: format_decimal(10.5712, 2, ',', ...)
// writes "10,57". A '-' only below zero, even where it rounds to zero
// ("-0.00"). Returns the length; 0 (and "" where size allows) for a value
// not finite or of 2^64 or more, other decimals, or too small a buffer.
std::size_t format_decimal(double value, int decimals, char point, char* out, std::size_t size);

}  // namespace tickwise
