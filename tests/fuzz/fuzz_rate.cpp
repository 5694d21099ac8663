// The rate parser on any bytes: no crash, and where the C library's strtoll
// reads the same text without overflow, the same value modulo 2^32.

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/run.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);  // stops at a NUL, as argv does
    const std::int32_t rate = tickwise::parse_rate(text.c_str());
    errno = 0;
    const long long wide = std::strtoll(text.c_str(), nullptr, 10);  // C locale: the same blanks and sign
    if (errno == 0 && rate != static_cast<std::int32_t>(static_cast<std::uint32_t>(wide))) std::abort();
    return 0;
}
