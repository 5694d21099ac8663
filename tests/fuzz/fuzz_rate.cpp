// The rate parser on any bytes: no crash, and it agrees with a plain
// restatement of the rule on 64-bit arithmetic.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/run.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);  // stops at a NUL, as argv does
    const char* p = text.c_str();
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    std::int64_t sign = 1;
    if ((*p == '-' || *p == '+') && p[1] >= '0' && p[1] <= '9') sign = *p++ == '-' ? -1 : 1;
    std::uint64_t v = 0;
    for (; *p >= '0' && *p <= '9'; ++p) v = (v * 10 + std::uint64_t(*p - '0')) & 0xFFFFFFFFu;
    const auto expected = static_cast<std::int32_t>(static_cast<std::uint32_t>(std::uint64_t(sign) * v));
    if (tickwise::parse_rate(text.c_str()) != expected) std::abort();
    return 0;
}
