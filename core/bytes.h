#pragma once

// The kept files' bytes: little-endian integers, doubles as their IEEE bits,
// and the CRC-32 the side files end with.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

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

// Writes fields one after another from `start`.
struct ByteWriter {
    unsigned char* start;
    unsigned char* out = start;

    void le(std::uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) *out++ = static_cast<unsigned char>(v >> (8 * i));
    }
    void i64(std::int64_t v) { le(static_cast<std::uint64_t>(v), 8); }
    void f64(double v) { le(std::bit_cast<std::uint64_t>(v), 8); }
    void raw(const void* data, std::size_t size) {
        std::memcpy(out, data, size);
        out += size;
    }
    // The CRC-32 of everything written so far, written after it.
    void crc() { le(crc32(start, size()), 4); }
    std::size_t size() const { return static_cast<std::size_t>(out - start); }
};

// Reads fields one after another from `in`.
struct ByteReader {
    const unsigned char* in;

    std::uint64_t le(int bytes) {
        std::uint64_t v = 0;
        for (int i = 0; i < bytes; ++i) v |= std::uint64_t{*in++} << (8 * i);
        return v;
    }
    std::int64_t i64() { return static_cast<std::int64_t>(le(8)); }
    double f64() { return std::bit_cast<double>(le(8)); }
    void raw(void* data, std::size_t size) {
        std::memcpy(data, in, size);
        in += size;
    }
};

// Whether `size` bytes end with the CRC-32 of the rest.
inline bool crc_holds(const unsigned char* bytes, std::size_t size) {
    if (size < 4) return false;
    ByteReader crc{bytes + size - 4};
    return crc.le(4) == crc32(bytes, size - 4);
}

}  // namespace tickwise
