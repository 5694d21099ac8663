// Arbitrary state bytes, rate and present time through the decoding, the
// arithmetic and the whole report: no crash, and the arithmetic's promises hold.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/correction.h"
#include "core/state_file.h"
#include "report/report.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tickwise;
    if (size < STATE_SIZE + 12) return 0;
    StateBytes bytes;
    std::memcpy(bytes.data(), data, STATE_SIZE);
    std::int32_t rate;
    std::int64_t now;
    std::memcpy(&rate, data + STATE_SIZE, 4);
    std::memcpy(&now, data + STATE_SIZE + 4, 8);
    now %= std::int64_t{1} << 40;  // some 35000 years either side of 1970

    const StateRecord state = decode_state(bytes);
    if (encode_state(state) != bytes) std::abort();  // the encoding is lossless
    const auto now32 = static_cast<std::int32_t>(static_cast<std::uint32_t>(now));
    const Correction c = compute_correction(static_cast<float>(rate), now32, state);
    // A gain or a record ahead of the clock owes nothing.
    if (c.due != (rate > 0 && c.elapsed >= 0.0f && c.total >= MIN_STEP)) std::abort();
    if (c.due && std::isfinite(c.total) && !(c.carry_out >= 0.0f && c.carry_out < 1.0f)) std::abort();
    if (c.due && std::isfinite(c.total) &&
        double(c.carry_out) + std::floor(double(c.total)) != double(c.total))
        std::abort();  // nothing lost, nothing applied twice
    if (c.due && c.total < 1e18f && double(c.step) != std::floor(double(c.total))) std::abort();
    if (std::isfinite(state.carry) && std::isinf(c.total)) std::abort();
    const std::int64_t last = full_last_update(now, state.last_update);
    if (static_cast<std::int32_t>(static_cast<std::uint32_t>(last)) != state.last_update) std::abort();
    if (now - last < -(std::int64_t{1} << 31) || now - last >= std::int64_t{1} << 31) std::abort();

    for (const MessageCatalog* catalog : {&CATALOG_EN, &CATALOG_ES}) {
        Report report(*catalog, -1);
        report.measurement({last, now, c.elapsed, c.accrued, c.carried_in});
        report.total(c.total);
        if (report.text().empty() || report.text().back() != ' ') std::abort();
    }
    return 0;
}
