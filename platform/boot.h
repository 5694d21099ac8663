#pragma once

// This boot and its clocks: the kernel's boot id, the time the machine has
// run (CLOCK_MONOTONIC) and the time since boot, suspended spans included
// (CLOCK_BOOTTIME).

#include <array>
#include <cstdint>

namespace tickwise {

using BootId = std::array<unsigned char, 16>;

struct BootClocks {
    BootId id{};                // /proc/sys/kernel/random/boot_id, as bytes
    std::int64_t monotonic = 0;  // nanoseconds
    std::int64_t boottime = 0;   // nanoseconds
};

// Reads the boot id and both clocks. Returns 0 or an errno value (a boot id
// that cannot be read or parsed, as in some containers).
int read_boot_clocks(BootClocks& boot);

}  // namespace tickwise
