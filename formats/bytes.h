// Little-endian fields inside fixed-size records.
//
// Every on-disk record of the board is a block of bytes with fields at fixed offsets. Records keep the
// block they were read from (`raw`) and write their known fields over it, so that reserved and unknown
// bytes survive a read-modify-write unchanged. These helpers read and write one field.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

namespace vlmr {

namespace le {

inline uint8_t get8(std::span<const uint8_t> b, size_t off) { return b[off]; }

inline uint16_t get16(std::span<const uint8_t> b, size_t off) {
    return static_cast<uint16_t>(b[off] | (b[off + 1] << 8));
}

inline uint32_t get32(std::span<const uint8_t> b, size_t off) {
    return static_cast<uint32_t>(b[off]) | (static_cast<uint32_t>(b[off + 1]) << 8) |
           (static_cast<uint32_t>(b[off + 2]) << 16) | (static_cast<uint32_t>(b[off + 3]) << 24);
}

inline void put8(std::span<uint8_t> b, size_t off, uint8_t v) { b[off] = v; }

inline void put16(std::span<uint8_t> b, size_t off, uint16_t v) {
    b[off] = static_cast<uint8_t>(v);
    b[off + 1] = static_cast<uint8_t>(v >> 8);
}

inline void put32(std::span<uint8_t> b, size_t off, uint32_t v) {
    for (size_t i = 0; i < 4; ++i) b[off + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A NUL-terminated string in a field of `width` bytes; a field without a NUL yields all its bytes.
inline std::string getStr(std::span<const uint8_t> b, size_t off, size_t width) {
    size_t n = 0;
    while (n < width && b[off + n] != 0) ++n;
    return std::string(reinterpret_cast<const char*>(b.data() + off), n);
}

// True when the field of `width` bytes ends its text with a NUL inside the field and every byte before
// the NUL is printable ASCII (20h..7Eh): what a name or an ID typed at the board can be.
inline bool isTextField(std::span<const uint8_t> b, size_t off, size_t width) {
    for (size_t i = 0; i < width; ++i) {
        uint8_t c = b[off + i];
        if (c == 0) return true;
        if (c < 0x20 || c > 0x7E) return false;
    }
    return false;
}

// Stores `s` (cut to width - 1 characters) with its NUL. When the field already holds that string
// (also one that fills the field without a NUL, as older files may have) the bytes are left alone, so whatever followed
// the NUL is written back as it was read; a changed string clears the rest of the field, so nothing of an older value
// lingers behind the new one.
inline void putStr(std::span<uint8_t> b, size_t off, size_t width, std::string_view s) {
    if (width == 0 || getStr(b, off, width) == s) return;
    if (s.size() > width - 1) s = s.substr(0, width - 1);
    std::memcpy(b.data() + off, s.data(), s.size());
    std::memset(b.data() + off + s.size(), 0, width - s.size());
}

}  // namespace le

}  // namespace vlmr
