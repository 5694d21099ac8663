// Preloaded into every run under test: answers the read-only NTP status query
// as TICKWISE_TEST_NTP says ("synchronised", else not), whatever the host's clock does.

#include <cstdlib>
#include <cstring>
#include <sys/timex.h>

namespace {
int answer(timex* tx) {
    const char* state = std::getenv("TICKWISE_TEST_NTP");
    std::memset(tx, 0, sizeof *tx);
    const bool synced = state != nullptr && std::strcmp(state, "synchronised") == 0;
    tx->status = synced ? 0 : STA_UNSYNC;
    return synced ? TIME_OK : TIME_ERROR;
}
}  // namespace

extern "C" int ntp_adjtime(timex* tx) { return answer(tx); }
extern "C" int adjtimex(timex* tx) { return answer(tx); }
