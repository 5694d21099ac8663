#pragma once

// An exact six-decimal rendering of a float by integer arithmetic alone, to
// check the report's formatter against: value = m * 2^e, scaled by 10^6 and
// rounded half away from zero, then printed from a decimal big number.

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

namespace tickwise::fuzz {

inline std::string fixed6_reference(float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    const bool negative = bits >> 31;
    const std::uint32_t biased = (bits >> 23) & 0xFF;
    const std::uint32_t fraction = bits & 0x7FFFFF;
    std::string sign = negative ? "-" : "";
    if (biased == 0xFF) return sign + (fraction != 0 ? "nan" : "infinity");
    // value = m * 2^e exactly
    std::uint64_t m = biased == 0 ? fraction : (fraction | 0x800000u);
    int e = biased == 0 ? -149 : int(biased) - 150;

    // Decimal digits, least significant first, of round(m * 10^6 * 2^e).
    std::vector<int> digits;
    const std::uint64_t scaled = m * 1000000u;  // below 2^44
    if (e >= 0) {
        for (std::uint64_t v = scaled; v != 0; v /= 10) digits.push_back(int(v % 10));
        for (int i = 0; i < e; ++i) {  // double it e times
            int carry = 0;
            for (int& d : digits) {
                const int t = d * 2 + carry;
                d = t % 10;
                carry = t / 10;
            }
            if (carry) digits.push_back(carry);
        }
    } else {
        const int shift = -e;
        std::uint64_t q = shift >= 64 ? 0 : scaled >> shift;
        const unsigned __int128 rem =
            shift >= 64 ? scaled : scaled & ((std::uint64_t{1} << shift) - 1);
        // Half away from zero: round up when the remainder is at least half.
        if (shift < 120 && rem * 2 >= (static_cast<unsigned __int128>(1) << shift)) ++q;
        for (std::uint64_t v = q; v != 0; v /= 10) digits.push_back(int(v % 10));
    }
    while (digits.size() < 7) digits.push_back(0);
    std::string out = sign;
    for (std::size_t i = digits.size(); i-- > 0;) {
        out += char('0' + digits[i]);
        if (i == 6) out += '.';
    }
    return out;
}

}  // namespace tickwise::fuzz
