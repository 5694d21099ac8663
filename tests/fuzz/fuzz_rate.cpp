// The rate parser on any bytes: no crash, and where the text is a plain
// decimal number (".5" too), the C library's correctly rounded strtof gives
// the same value and the same range (that of the float); a second rate only
// after the one colon.

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.c_str();  // stops at a NUL, as argv does
    const tickwise::Rate rate = tickwise::parse_rate(text.c_str());
    if (!rate.in_range && rate.per_day != 0.0f) std::abort();
    // A second rate only after the one colon.
    const std::size_t colon = text.find(':');
    if (rate.well_formed && colon != std::string::npos && text.find(':', colon + 1) != std::string::npos) std::abort();
    if (rate.off_per_day && (!rate.well_formed || colon == std::string::npos)) std::abort();

    // Plain: digits with at most one separator inside or first, an optional sign first.
    const std::size_t start = text[0] == '-' || text[0] == '+' ? 1 : 0;
    const std::size_t separator = text.find_first_of(".,");
    const std::size_t first_digit = separator == start ? start + 1 : start;
    if (text.size() <= first_digit || !std::isdigit(static_cast<unsigned char>(text[first_digit]))) return 0;
    if (text.find_first_not_of("0123456789.,", start) != std::string::npos) return 0;
    if (separator != std::string::npos &&
        (text.find_first_of(".,", separator + 1) != std::string::npos || separator + 1 == text.size()))
        return 0;
    if (separator != std::string::npos) text[separator] = '.';
    const float wide = std::strtof(text.c_str(), nullptr);  // C locale: the point
    // The range is the float's, as the arithmetic takes the rate: 86399.999 is 86400.
    const bool in_range = wide > -86400.0f && wide < 86400.0f;
    if (rate.in_range != in_range) std::abort();
    if (in_range && wide != rate.per_day && !(wide == 0.0f && rate.per_day == 0.0f) &&
        !(std::abs(wide) < 1e-37f && rate.per_day == 0.0f))
        std::abort();
    return 0;
}
