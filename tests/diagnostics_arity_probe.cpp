// Compiled only, by CTest: the compiler counts a diagnostic's values. As it
// stands this compiles; each TICKWISE_PROBE_... adds one wrong call, and the
// build must then fail.

#include "report/report.h"

namespace tickwise {

void probe(Diagnostics& d) {
    d.line<DIAG_CANNOT_OPEN_RTC>("/dev/rtc", Diagnostics::Value::error(5));
    d.line<DIAG_NTP_WARNING>();
    d.error<DIAG_CANNOT_READ_STATE>(5);
#if defined(TICKWISE_PROBE_ONE_VALUE_TOO_MANY)
    d.line<DIAG_CANNOT_OPEN_RTC>("/dev/rtc", Diagnostics::Value::error(5), "one too many");
#elif defined(TICKWISE_PROBE_ONE_VALUE_TOO_FEW)
    d.line<DIAG_CANNOT_OPEN_RTC>("/dev/rtc");
#elif defined(TICKWISE_PROBE_ERRNO_AFTER_VALUES)
    d.error<DIAG_CANNOT_OPEN_RTC>(5);
#endif
}

}  // namespace tickwise
