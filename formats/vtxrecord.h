// `VtxRecord` (30 bytes): one line of the shared-room table vlmrvtx.sys, which the network program
// writes and the viewer lists: a node, a room it shares, and the newest message of the room passed to
// it with when that was.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace vlmr {

constexpr const char* kSharedRoomTableFile = "vlmrvtx.sys";

struct VtxRecord {
    static constexpr size_t kSize = 30;
    static constexpr size_t kNodeIdField = 20;

    std::string nodeId;  // empty: an unused record
    uint16_t roomId = 0;
    uint16_t date = 0;  // day number; 0 = unknown
    uint16_t time = 0;  // 3-second units
    uint32_t msgNo = 0;

    static VtxRecord decode(std::span<const uint8_t> bytes);
    std::array<uint8_t, kSize> encode() const;
};

}  // namespace vlmr
