// The pointer by which rooms, mailboxes and spool files reach a message in its ring.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace vlmr {

// {message number, sector of its start byte}; 6 bytes wherever it is stored. msgNo 0 = empty slot.
struct MsgPointer {
    static constexpr size_t kSize = 6;

    uint32_t msgNo = 0;
    uint16_t sector = 0;

    static MsgPointer decode(std::span<const uint8_t> bytes);  // at least kSize bytes
    void encode(std::span<uint8_t> bytes) const;
    bool operator==(const MsgPointer&) const = default;
};

}  // namespace vlmr
