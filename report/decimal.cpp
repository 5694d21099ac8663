// The one decimal formatter, on integers only: the same digits on every
// target, whatever its floating point.

#include "report/decimal.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace tickwise {

namespace {

constexpr std::int64_t NANOSECONDS = 1'000'000'000;  // in a second

// An unsigned integer below 2^128 in four 32-bit limbs, least significant first.
struct Wide {
    std::uint32_t limb[4] = {};

    bool zero() const { return (limb[0] | limb[1] | limb[2] | limb[3]) == 0; }
    void shift_left(int bits) {
        for (; bits >= 32; bits -= 32) limb[3] = limb[2], limb[2] = limb[1], limb[1] = limb[0], limb[0] = 0;
        if (bits == 0) return;
        for (int i = 3; i > 0; --i) limb[i] = limb[i] << bits | limb[i - 1] >> (32 - bits);
        limb[0] <<= bits;
    }
    void shift_right(int bits) {
        for (; bits >= 32; bits -= 32) limb[0] = limb[1], limb[1] = limb[2], limb[2] = limb[3], limb[3] = 0;
        if (bits == 0) return;
        for (int i = 0; i < 3; ++i) limb[i] = limb[i] >> bits | limb[i + 1] << (32 - bits);
        limb[3] >>= bits;
    }
    void add(const Wide& other) {
        std::uint64_t carry = 0;
        for (int i = 0; i < 4; ++i) {
            carry += std::uint64_t{limb[i]} + other.limb[i];
            limb[i] = static_cast<std::uint32_t>(carry);
            carry >>= 32;
        }
    }
    void multiply(std::uint32_t by) {
        std::uint64_t carry = 0;
        for (std::uint32_t& l : limb) {
            carry += std::uint64_t{l} * by;
            l = static_cast<std::uint32_t>(carry);
            carry >>= 32;
        }
    }
    // Divides in place; returns the remainder.
    std::uint32_t divide(std::uint32_t by) {
        std::uint64_t rest = 0;
        for (int i = 3; i >= 0; --i) {
            const std::uint64_t part = rest << 32 | limb[i];
            limb[i] = static_cast<std::uint32_t>(part / by);
            rest = part % by;
        }
        return static_cast<std::uint32_t>(rest);
    }
};

}  // namespace

std::size_t format_exact(double value, int decimals, char point, char* out) {
    char* p = out;
    if (std::signbit(value)) *p++ = '-';
    if (std::isnan(value) || std::isinf(value)) {
        const std::string_view word = std::isnan(value) ? "nan" : "infinity";
        std::memcpy(p, word.data(), word.size());
        return static_cast<std::size_t>(p - out) + word.size();
    }
    // |value| = mantissa * 2^exponent exactly.
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    const std::uint64_t fraction_bits = bits & ((std::uint64_t{1} << 52) - 1);
    const std::uint64_t mantissa = biased == 0 ? fraction_bits : fraction_bits | std::uint64_t{1} << 52;
    const int exponent = biased == 0 ? -1074 : biased - 1075;
    std::uint32_t scale = 1;  // 10^decimals, below 2^30
    for (int i = 0; i < decimals; ++i) scale *= 10;
    // The whole part in `units`, its decimals' digits in `part`.
    Wide units;
    units.limb[0] = static_cast<std::uint32_t>(mantissa);
    units.limb[1] = static_cast<std::uint32_t>(mantissa >> 32);
    std::uint32_t part = 0;
    if (exponent >= 0) {
        units.shift_left(exponent);  // an integer below 2^128, as the caller promises
    } else if (exponent > -100) {
        units.multiply(scale);  // below 2^83
        // Halfway cases away from zero: half a unit added, then cut.
        Wide half;
        half.limb[0] = 1;
        half.shift_left(-exponent - 1);
        units.add(half);
        units.shift_right(-exponent);
        part = units.divide(scale);
    } else {
        units = {};  // below 2^-47: far under half a unit of the ninth decimal
    }
    char digits[40];
    std::size_t n = 0;
    do digits[n++] = static_cast<char>('0' + units.divide(10));
    while (!units.zero());
    while (n > 0) *p++ = digits[--n];
    if (decimals > 0) {
        *p++ = point;
        for (std::uint32_t unit = scale / 10; unit != 0; unit /= 10) *p++ = static_cast<char>('0' + part / unit % 10);
    }
    return static_cast<std::size_t>(p - out);
}

std::size_t format_decimal(double value, int decimals, char point, char* out, std::size_t size) {
    if (size > 0) out[0] = '\0';
    constexpr double TWO_TO_64 = 18446744073709551616.0;
    if (!(value > -TWO_TO_64 && value < TWO_TO_64) || decimals < 0 || decimals > 3) return 0;  // NaN too
    char text[DECIMAL_MAX];
    // A '-' only below zero: -0.0 is written "0".
    const std::size_t n = format_exact(value == 0.0 ? 0.0 : value, decimals, point, text);
    if (n >= size) return 0;
    std::memcpy(out, text, n);
    out[n] = '\0';
    return n;
}

namespace {

// |value| rounded to the nanosecond by the one formatter, as whole seconds
// and nanoseconds; |value| below 1e9.
void to_nanoseconds(double value, std::int64_t& whole, std::int64_t& nanoseconds) {
    char text[DECIMAL_MAX];
    const std::size_t n = format_exact(value < 0.0 ? -value : value, 9, '.', text);
    whole = nanoseconds = 0;
    std::size_t i = 0;
    for (; i < n && text[i] != '.'; ++i) whole = whole * 10 + (text[i] - '0');
    for (++i; i < n; ++i) nanoseconds = nanoseconds * 10 + (text[i] - '0');
}

}  // namespace

std::size_t format_beyond(double value, double limit, char point, char* out, std::size_t size) {
    if (size > 0) out[0] = '\0';
    if (!(value > -1e9 && value < 1e9) || !(limit > -1e9 && limit < 1e9)) return 0;  // NaN too
    std::int64_t whole, nanoseconds, bound_whole, bound_nanoseconds;
    to_nanoseconds(value, whole, nanoseconds);
    to_nanoseconds(limit, bound_whole, bound_nanoseconds);
    const bool past = std::fabs(value) > std::fabs(limit);
    if (past && (whole < bound_whole || (whole == bound_whole && nanoseconds <= bound_nanoseconds))) {
        // Rounded onto the limit or within it: one nanosecond further out.
        whole = bound_whole;
        nanoseconds = bound_nanoseconds + 1;
        if (nanoseconds == NANOSECONDS) ++whole, nanoseconds = 0;
    }
    char text[1 + 10 + 1 + 9];  // a sign, the whole's digits, the point, the nanoseconds
    char* p = text;
    if (value < 0.0) *p++ = '-';
    p = std::to_chars(p, text + sizeof text, whole).ptr;
    if (nanoseconds != 0) {
        *p++ = point;
        for (std::int64_t unit = NANOSECONDS / 10; unit != 0 && nanoseconds != 0; unit /= 10) {
            *p++ = static_cast<char>('0' + nanoseconds / unit);
            nanoseconds %= unit;
        }
    }
    const auto n = static_cast<std::size_t>(p - text);
    if (n >= size) return 0;
    std::memcpy(out, text, n);
    out[n] = '\0';
    return n;
}

}  // namespace tickwise
