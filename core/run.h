#pragma once

#include <cstdint>

#include "report/catalog.h"

namespace tickwise {

enum class RunMode { Record, Correct };

// The rate argument as a decimal integer: ASCII blanks skipped, one optional
// sign directly before the digits, digits up to the first other character,
// wrapping modulo 2^32. No digits give 0.
std::int32_t parse_rate(const char* text);

// One run from start to exit, in the current directory. Returns the exit status.
int run(int argc, char** argv, const MessageCatalog& catalog);

}  // namespace tickwise
