// `RoomRecord` (1688 bytes): one room slot of the room file vlmrroom.sys, record r at r × 1688.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "formats/msgpointer.h"

namespace vlmr {

// Room flags (the same word is held in roomtab).
constexpr uint16_t ROOM_INUSE = 0x0001;
constexpr uint16_t ROOM_SKIPPED = 0x0002;  // run-time only, in roomtab: skipped during this call
constexpr uint16_t ROOM_PUBLIC = 0x0004;   // else private (with password) or exclusive (without)
constexpr uint16_t ROOM_PERM = 0x0008;
constexpr uint16_t ROOM_DIRECTORY = 0x0010;
constexpr uint16_t ROOM_UPLOAD = 0x0020;
constexpr uint16_t ROOM_DOWNLOAD = 0x0040;
constexpr uint16_t ROOM_ANON = 0x0080;
constexpr uint16_t ROOM_VISIBLEDIR = 0x0100;
constexpr uint16_t ROOM_ALLNET = 0x0200;
constexpr uint16_t ROOM_UNFORGETTABLE = 0x0400;
constexpr uint16_t ROOM_READONLY = 0x0800;
constexpr uint16_t ROOM_REGONLY = 0x1000;
constexpr uint16_t ROOM_LOGGEDONLY = 0x2000;
constexpr uint16_t ROOM_NETWORK = 0x4000;
constexpr uint16_t ROOM_UNLOGGEDDL = 0x8000;

// The fixed room slots.
constexpr int LOBBY = 0;
constexpr int MAIL = 1;
constexpr int AIDE = 2;

constexpr size_t kMsgListSlots = 256;
constexpr size_t kRoomAideSlots = 3;
constexpr uint16_t kNoRoomAide = 0xFFFF;
constexpr size_t kMaxRoomSlots = 128;  // callers keep per-room state in arrays of 128

struct RoomRecord {
    static constexpr size_t kSize = 1688;

    std::array<uint8_t, kSize> raw{};  // bytes behind the strings' NULs are written back as read

    uint16_t roomId = 0;      // 0
    std::string name;         // 2, 20
    std::string password;     // 22, 20: a hash (core/password.h), clear text from an older file, or ""
    uint16_t flags = 0;       // 42
    std::string dirPath;      // 44, 64
    std::string archiveName;  // 108, 10
    std::string infoName;     // 118, 10
    std::string extDirName;   // 128, 10
    std::array<uint16_t, kRoomAideSlots> roomAides{};  // 138: log slots; kNoRoomAide = empty
    uint8_t floor = 0;                                 // 144
    uint8_t netRole = 0;                               // 145
    uint32_t lastNetMsgNo = 0;                         // 146
    uint16_t msgSlots = 0;                             // 150: 64..256
    std::array<MsgPointer, kMsgListSlots> msgList{};   // 152

    static RoomRecord decode(std::span<const uint8_t, kSize> bytes);
    void encode(std::span<uint8_t, kSize> bytes) const;
    std::array<uint8_t, kSize> encode() const;

    bool inUse() const { return (flags & ROOM_INUSE) != 0; }
};

}  // namespace vlmr
