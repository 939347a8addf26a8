#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

// How many of the eight bytes at `bytes` are ASCII before the first one that
// is not; 8 when all are. Text is mostly ASCII, and goes a word at a time.
inline std::size_t asciiBytesOfWord(const unsigned char* bytes) noexcept {
    std::uint64_t word;
    std::memcpy(&word, bytes, 8);
    const std::uint64_t high = word & 0x8080808080808080u;
    if (high == 0) return 8;
    const int bits = std::endian::native == std::endian::little ? std::countr_zero(high) : std::countl_zero(high);
    return static_cast<std::size_t>(bits) / 8;
}
