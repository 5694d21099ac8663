// The one decimal formatter, on integers only: the same digits on every
// target, whatever its floating point.

#include "report/decimal.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace tickwise {

namespace {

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
    std::uint32_t scale = 1;  // 10^decimals, below 2^20
    for (int i = 0; i < decimals; ++i) scale *= 10;
    // The whole part in `units`, its decimals' digits in `part`.
    Wide units;
    units.limb[0] = static_cast<std::uint32_t>(mantissa);
    units.limb[1] = static_cast<std::uint32_t>(mantissa >> 32);
    std::uint32_t part = 0;
    if (exponent >= 0) {
        units.shift_left(exponent);  // an integer below 2^128, as the caller promises
    } else if (exponent > -100) {
        units.multiply(scale);  // below 2^73
        // Halfway cases away from zero: half a unit added, then cut.
        Wide half;
        half.limb[0] = 1;
        half.shift_left(-exponent - 1);
        units.add(half);
        units.shift_right(-exponent);
        part = units.divide(scale);
    } else {
        units = {};  // below 2^-47: far under half a millionth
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

}  // namespace tickwise
