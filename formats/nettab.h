// `NetTabEntry` (319 bytes): the fields of a node record the board scans often, one per node slot,
// kept in the table file in this layout.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "formats/bytes.h"

namespace vlmr {

// One room a node shares with us (9 bytes).
struct SharedRoomItem {
    static constexpr size_t kSize = 9;

    uint32_t lastSent = 0;  // newest network message of the room already passed to the node
    uint16_t roomId = 0;    // 0 = entry free
    uint16_t roomSlot = 0;
    uint8_t spare = 0;

    static SharedRoomItem decode(std::span<const uint8_t> b) {
        return SharedRoomItem{le::get32(b, 0), le::get16(b, 4), le::get16(b, 6), le::get8(b, 8)};
    }
    void encode(std::span<uint8_t> b) const {
        le::put32(b, 0, lastSent);
        le::put16(b, 4, roomId);
        le::put16(b, 6, roomSlot);
        le::put8(b, 8, spare);
    }
    bool operator==(const SharedRoomItem&) const = default;
};

struct NetTabEntry {
    static constexpr size_t kSize = 319;
    static constexpr size_t kSharedRooms = 32;

    std::array<uint8_t, kSize> raw{};  // bytes behind the name's NUL are written back as read

    uint16_t idHash = 0;
    std::string name;  // 20
    uint16_t nodeFlags = 0;
    uint32_t nodeCounter = 0;
    uint16_t lastCallDay = 0;
    uint8_t nodeType = 0;
    std::array<SharedRoomItem, kSharedRooms> sharedRooms{};

    static NetTabEntry decode(std::span<const uint8_t> b) {
        NetTabEntry e;
        std::copy(b.begin(), b.begin() + kSize, e.raw.begin());
        e.idHash = le::get16(b, 0);
        e.name = le::getStr(b, 2, 20);
        e.nodeFlags = le::get16(b, 22);
        e.nodeCounter = le::get32(b, 24);
        e.lastCallDay = le::get16(b, 28);
        e.nodeType = le::get8(b, 30);
        for (size_t i = 0; i < kSharedRooms; ++i)
            e.sharedRooms[i] = SharedRoomItem::decode(b.subspan(31 + i * SharedRoomItem::kSize));
        return e;
    }
    void encode(std::span<uint8_t> b) const {
        std::copy(raw.begin(), raw.end(), b.begin());
        le::put16(b, 0, idHash);
        le::putStr(b, 2, 20, name);
        le::put16(b, 22, nodeFlags);
        le::put32(b, 24, nodeCounter);
        le::put16(b, 28, lastCallDay);
        le::put8(b, 30, nodeType);
        for (size_t i = 0; i < kSharedRooms; ++i) sharedRooms[i].encode(b.subspan(31 + i * SharedRoomItem::kSize));
    }
};

}  // namespace vlmr
