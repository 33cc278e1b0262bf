// The 17-byte header at the start of vlmrmsg.sys and vlmrmail.sys.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "platform/status.h"

namespace vlmr {

struct MsgBaseHeader {
    static constexpr size_t kSize = 17;

    std::array<uint8_t, kSize> raw{};  // the bytes as read; headerSpare (0..2) is written back from here

    uint16_t ringSectors = 0;  // sectors in the ring, numbered 0 .. ringSectors - 1
    uint16_t writeOffset = 0;  // byte in writeSector where the next message begins, 0..127
    uint16_t writeSector = 0;
    uint32_t lowestMsgNo = 0;   // oldest message whose start byte is still in the ring
    uint32_t highestMsgNo = 0;  // newest message written

    static MsgBaseHeader decode(std::span<const uint8_t, kSize> bytes);
    void encode(std::span<uint8_t, kSize> bytes) const;
    std::array<uint8_t, kSize> encode() const;
};

// Ok when the header is sound for a base file of `fileSize` bytes (-1: size unknown); otherwise what is
// impossible about it, in words for the operator.
Status validateBaseHeader(const MsgBaseHeader& h, int64_t fileSize);

}  // namespace vlmr
