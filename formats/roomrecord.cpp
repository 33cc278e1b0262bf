/*
 * Converts a room between its 1688-byte stored form and its fields. decode keeps a full copy of
 * the bytes beside the fields, and encode starts from that copy, so a record that was read and
 * changed keeps what no field covers. Both directions spell out the same offsets and have to
 * change together.
 */
#include "formats/roomrecord.h"

#include "formats/bytes.h"

namespace vlmr {

RoomRecord RoomRecord::decode(std::span<const uint8_t, kSize> b) {
    RoomRecord r;
    std::copy(b.begin(), b.end(), r.raw.begin());
    r.roomId = le::get16(b, 0);
    r.name = le::getStr(b, 2, 20);
    r.password = le::getStr(b, 22, 20);
    r.flags = le::get16(b, 42);
    r.dirPath = le::getStr(b, 44, 64);
    r.archiveName = le::getStr(b, 108, 10);
    r.infoName = le::getStr(b, 118, 10);
    r.extDirName = le::getStr(b, 128, 10);
    for (size_t i = 0; i < kRoomAideSlots; ++i) r.roomAides[i] = le::get16(b, 138 + 2 * i);
    r.floor = le::get8(b, 144);
    r.netRole = le::get8(b, 145);
    r.lastNetMsgNo = le::get32(b, 146);
    r.msgSlots = le::get16(b, 150);
    // All 256 slots are read, whatever msgSlots says. A pointer takes 6 bytes, number before
    // sector: slot 1 has them at 158 and 162, and slot 255 ends at 1688, the record size.
    for (size_t i = 0; i < kMsgListSlots; ++i)
        r.msgList[i] = MsgPointer{le::get32(b, 152 + 6 * i), le::get16(b, 156 + 6 * i)};
    return r;
}

void RoomRecord::encode(std::span<uint8_t, kSize> b) const {
    // Has to come first, since the fields then overwrite their own places.
    std::copy(raw.begin(), raw.end(), b.begin());
    le::put16(b, 0, roomId);
    le::putStr(b, 2, 20, name);
    le::putStr(b, 22, 20, password);
    le::put16(b, 42, flags);
    le::putStr(b, 44, 64, dirPath);
    le::putStr(b, 108, 10, archiveName);
    le::putStr(b, 118, 10, infoName);
    le::putStr(b, 128, 10, extDirName);
    for (size_t i = 0; i < kRoomAideSlots; ++i) le::put16(b, 138 + 2 * i, roomAides[i]);
    le::put8(b, 144, floor);
    le::put8(b, 145, netRole);
    le::put32(b, 146, lastNetMsgNo);
    le::put16(b, 150, msgSlots);
    for (size_t i = 0; i < kMsgListSlots; ++i) {
        le::put32(b, 152 + 6 * i, msgList[i].msgNo);
        le::put16(b, 156 + 6 * i, msgList[i].sector);
    }
}

std::array<uint8_t, RoomRecord::kSize> RoomRecord::encode() const {
    std::array<uint8_t, kSize> out{};
    encode(out);
    return out;
}

}  // namespace vlmr
