// Eight bytes at a time: scans over whole help files and long texts look at a machine word per step,
// and at single bytes only where the word holds one worth a look.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace vlmr {

constexpr uint64_t kEachByte = 0x0101010101010101ULL;
constexpr uint64_t kHighBits = 0x8080808080808080ULL;

// The eight bytes of `s` from `at` as one word (at + 8 <= s.size()).
inline uint64_t wordAt(std::string_view s, size_t at) {
    uint64_t w;
    std::memcpy(&w, s.data() + at, sizeof w);
    return w;
}

// True when a byte of `w` is below `n` (n at most 128).
constexpr bool anyByteBelow(uint64_t w, uint8_t n) { return ((w - kEachByte * n) & ~w & kHighBits) != 0; }

// True when a byte of `w` is `v`.
constexpr bool anyByteIs(uint64_t w, uint8_t v) { return anyByteBelow(w ^ (kEachByte * v), 1); }

// `w` with one added to each byte on its own: 0xFF becomes 0, nothing carries into the next byte.
constexpr uint64_t eachBytePlusOne(uint64_t w) { return ((w & ~kHighBits) + kEachByte) ^ (w & kHighBits); }

}  // namespace vlmr
