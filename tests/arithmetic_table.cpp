// Prints the correction arithmetic's results as bits for a table of cases
// where x87 rounding parts from single and double rounding, and a digest of
// a million sampled inputs. scripts/check runs it from every build (amd64,
// i386 natively, armhf under qemu) and requires the same bytes from all.

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/correction.h"
#include "report/report.h"

namespace {

using tickwise::Correction;

std::uint32_t bits(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

float from_bits(std::uint32_t u) {
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

struct Case {
    std::int32_t rate;
    std::int32_t elapsed;  // seconds since the stored time
    std::uint32_t carry;   // the stored carry's bits
};

// Rates, spans and carries whose sums fall just under or on a whole second,
// near a half, and after long spans; x87's 80-bit intermediates differ on
// these.
const Case CASES[] = {
    {180, 84960, 0x3f7ffff5},     // 177 s on x87 instead of 178
    {10, 129600, 0x3e800000},     // the worked example
    {1, 86400, 0},                // exactly one second
    {1, 86399, 0x3727c5ac},       // just under one, then over by a hair
    {3, 28799, 0x3a9d4952},
    {7, 12342, 0x3f000000},
    {11, 7854, 0x3effffff},
    {13, 3323, 0x3f000001},
    {17, 2541, 0x3effffe0},
    {19, 68211, 0x3f7fffff},
    {29, 2979, 0x3f7ffff0},
    {37, 2335, 0x3e99999a},
    {97, 890, 0x3f7fff00},
    {-3, 86400, 0x40400001},      // a negative rate against a carry
    {5, 2147483647, 0},           // the longest span
    {7, 1999999999, 0x3f000000},
    {86399, 86401, 0x3f7fffff},
    {100000, 2000000000, 0x3f7fffff},  // a carry no run stores: the arithmetic alone
    {2147483647, 2147483647, 0},
    {-2147483647 - 1, 2147483647, 0x3f800000},
    {1, -1, 0x3f800000},          // a stored time just ahead of now
    {10, 0, 0x7fa00005},          // a signalling NaN carry
    {10, 86400, 0x4effffff},      // a carry of 2^31 - 128 s, for the arithmetic alone
    {10, 86400, 0x00000001},      // the least subnormal
};

void print(const Case& k) {
    const Correction c = tickwise::compute_correction(
        k.rate, static_cast<std::int32_t>(1'000'000'000u + static_cast<std::uint32_t>(k.elapsed)),
        {1'000'000'000, from_bits(k.carry)});
    char total[tickwise::FIXED6_MAX + 1];
    total[tickwise::format_fixed6(c.total, total)] = '\0';
    std::printf("%d %d %08x: elapsed %08x accrued %08x total %08x %s due %d step %lld carry %08x\n", k.rate,
                k.elapsed, k.carry, bits(c.elapsed), bits(c.accrued), bits(c.total), total, c.due ? 1 : 0,
                static_cast<long long>(c.step), bits(c.carry_out));
}

}  // namespace

int main() {
    for (const Case& k : CASES) print(k);
    // Sampled inputs: rates up to some hours a day, spans of all lengths,
    // carries in [0, 1); every result folded into one FNV-1a digest.
    std::uint64_t state = 1;
    const auto next = [&state] {
        state = state * 6364136223846793005u + 1442695040888963407u;
        return static_cast<std::uint32_t>(state >> 32);
    };
    std::uint64_t digest = 14695981039346656037u;
    const auto fold = [&digest](std::uint64_t v) {
        for (int i = 0; i < 8; ++i) digest = (digest ^ (v >> (8 * i) & 0xFF)) * 1099511628211u;
    };
    const int samples = 1'000'000;
    for (int i = 0; i < samples; ++i) {
        const auto rate = static_cast<std::int32_t>(next() % 20001) - 10000;
        const auto elapsed = static_cast<std::int32_t>(next() >> (1 + next() % 31));
        const Correction c = tickwise::compute_correction(
            rate, elapsed, {0, from_bits(next() % 0x3f800000u)});
        fold(bits(c.accrued));
        fold(bits(c.total));
        fold(static_cast<std::uint64_t>(c.due) << 32 | bits(c.carry_out));
        fold(static_cast<std::uint64_t>(c.step));
    }
    std::printf("%d samples: digest %016llx\n", samples, static_cast<unsigned long long>(digest));
    return 0;
}
