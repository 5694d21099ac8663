#pragma once

// Six decimals by another road, to check the report's formatter against: the
// float's exact decimal expansion from std::to_chars (149 decimals hold any
// float exactly), then decimal rounding with halfway cases away from zero.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace tickwise::fuzz {

inline std::string fixed6_reference(float value) {
    std::string out = std::signbit(value) ? "-" : "";
    if (std::isnan(value)) return out + "nan";
    if (std::isinf(value)) return out + "infinity";
    char exact[200];
    const auto end = std::to_chars(exact, exact + sizeof exact, double{std::fabs(value)},
                                   std::chars_format::fixed, 149).ptr;
    std::string digits(exact, end);
    const std::size_t keep = digits.find('.') + 7;
    bool carry = digits[keep] >= '5';
    digits.resize(keep);
    for (std::size_t i = keep; carry && i-- > 0;) {
        if (digits[i] == '.') continue;
        carry = digits[i] == '9';
        digits[i] = carry ? '0' : char(digits[i] + 1);
    }
    return out + (carry ? "1" : "") + digits;
}

}  // namespace tickwise::fuzz
