// A record of the archiver table VLMRARC.SYS (132 bytes, no header): the extension it handles, the
// lister program and its argument template ("~" marks where the archive's path goes).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace vlmr {

struct ArchiverEntry {
    static constexpr size_t kSize = 132;

    std::array<uint8_t, kSize> raw{};  // bytes behind the strings' NULs are written back as read
    std::string extension;             // 0, 4: at most 3 characters
    std::string command;               // 4, 64
    std::string argTemplate;           // 68, 64

    static ArchiverEntry decode(std::span<const uint8_t, kSize> bytes);
    std::array<uint8_t, kSize> encode() const;
};

}  // namespace vlmr
