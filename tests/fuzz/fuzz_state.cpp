// Arbitrary state bytes, rate and present time through the decoding, the
// arithmetic and the whole report: no crash, and the arithmetic's promises hold.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/clock_step.h"
#include "core/correction.h"
#include "core/state_file.h"
#include "report/report.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tickwise;
    if (size < STATE_SIZE + 8) return 0;
    StateBytes bytes;
    std::memcpy(bytes.data(), data, STATE_SIZE);
    std::int32_t rate, now;
    std::memcpy(&rate, data + STATE_SIZE, 4);
    std::memcpy(&now, data + STATE_SIZE + 4, 4);

    const StateRecord state = decode_state(bytes);
    if (encode_state(state) != bytes) std::abort();  // the encoding is lossless
    const Correction c = compute_correction(rate, now, state);
    if (c.due != (c.total >= MIN_STEP)) std::abort();
    if (c.due && std::isfinite(c.total) && !(c.carry_out >= 0.0f && c.carry_out < 1.0f)) std::abort();
    if (c.due && std::isfinite(c.total) &&
        double(c.carry_out) + std::floor(double(c.total)) != double(c.total))
        std::abort();  // nothing lost, nothing applied twice
    if (std::isfinite(state.carry) && std::isinf(c.total)) std::abort();
    step_fits(now, c.total);

    for (const MessageCatalog* catalog : {&CATALOG_EN, &CATALOG_ES}) {
        Report report(*catalog, -1);
        report.print(MSG_HEADING_1);
        report.print(MSG_HEADING_2);
        report.print(MSG_LAST_UPDATE, {double(state.last_update)});
        report.print(MSG_NOW_STAMP, {double(now)});
        report.print(MSG_DIFFERENCE, {c.elapsed});
        report.print(MSG_DELAY_LINE, {c.accrued});
        report.print(MSG_DELAY, {c.accrued});
        report.print(MSG_DELAYED, {c.carried_in});
        report.print(MSG_ACCUMULATED, {c.total});
        if (report.text().empty() || report.text().back() != ' ') std::abort();
    }
    return 0;
}
