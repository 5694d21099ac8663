// The six-decimal formatter agrees with an exact reference built on std::to_chars for every float.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fixed6_reference.h"
#include "report/report.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    std::uint32_t bits;
    std::memcpy(&bits, data, 4);
    const float value = std::bit_cast<float>(bits);
    char out[tickwise::FIXED6_MAX];
    const std::string got(out, tickwise::format_fixed6(value, out));
    if (got != tickwise::fuzz::fixed6_reference(value)) std::abort();
    return 0;
}
