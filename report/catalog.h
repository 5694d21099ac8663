#pragma once

// The message catalogue: one text per report key, chosen per edition at build time.

#include <array>
#include <string_view>

namespace tickwise {

enum MessageKey {
    MSG_HEADING_1,
    MSG_HEADING_2,
    MSG_LAST_UPDATE,
    MSG_NOW_STAMP,
    MSG_DIFFERENCE,
    MSG_DELAY_LINE,
    MSG_DELAY,
    MSG_DELAYED,
    MSG_ACCUMULATED,
    MSG_BREAK,
    MSG_BEFORE,
    MSG_AFTER,
    MSG_COUNT
};

// Texts are formats with the conversions %f (a float, six decimals), %d (an
// integer) and %s (a calendar text, which ends its own line); each holds its
// line ends.
struct MessageCatalog {
    std::string_view program;  // the edition's name, which starts its diagnostics
    std::string_view usage;    // --help
    std::array<std::string_view, MSG_COUNT> texts;
};

extern const MessageCatalog CATALOG_EN;
extern const MessageCatalog CATALOG_ES;

}  // namespace tickwise
