// `RoomTabEntry` (34 bytes): entry r of the room table `roomtab` summarises record r of the room file.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "formats/bytes.h"

namespace vlmr {

struct RoomTabEntry {
    static constexpr size_t kSize = 34;

    std::array<uint8_t, kSize> raw{};  // bytes behind the name's NUL are written back as read

    uint16_t roomId = 0;       // the record's roomId while in use, else 0
    std::string name;          // 20
    uint16_t flags = 0;        // the record's flags plus the run-time ROOM_SKIPPED
    uint32_t newestMsgNo = 0;  // highest message number in the room's list
    uint8_t floor = 0;
    uint8_t netRole = 0;
    uint32_t lastNetMsgNo = 0;

    static RoomTabEntry decode(std::span<const uint8_t> b) {
        RoomTabEntry e;
        std::copy(b.begin(), b.begin() + kSize, e.raw.begin());
        e.roomId = le::get16(b, 0);
        e.name = le::getStr(b, 2, 20);
        e.flags = le::get16(b, 22);
        e.newestMsgNo = le::get32(b, 24);
        e.floor = le::get8(b, 28);
        e.netRole = le::get8(b, 29);
        e.lastNetMsgNo = le::get32(b, 30);
        return e;
    }
    void encode(std::span<uint8_t> b) const {
        std::copy(raw.begin(), raw.end(), b.begin());
        le::put16(b, 0, roomId);
        le::putStr(b, 2, 20, name);
        le::put16(b, 22, flags);
        le::put32(b, 24, newestMsgNo);
        le::put8(b, 28, floor);
        le::put8(b, 29, netRole);
        le::put32(b, 30, lastNetMsgNo);
    }
    // Equal in every field (the bytes behind the name do not count).
    bool sameFields(const RoomTabEntry& o) const {
        return roomId == o.roomId && name == o.name && flags == o.flags && newestMsgNo == o.newestMsgNo &&
               floor == o.floor && netRole == o.netRole && lastNetMsgNo == o.lastNetMsgNo;
    }
};

}  // namespace vlmr
