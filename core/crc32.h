#pragma once

// The CRC-32 the side files end with, inside core only.

#include <cstddef>
#include <cstdint>

namespace tickwise {

// CRC-32 (IEEE 802.3), bit by bit: a few kilobytes at most, once a run.
inline std::uint32_t crc32(const unsigned char* data, std::size_t size) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

}  // namespace tickwise
