// The byte layouts of the room record and the room-table entry.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "formats/bytes.h"
#include "formats/roomrecord.h"
#include "formats/roomtab.h"

namespace vlmr {

TEST(RoomRecordLayout, FieldsSitAtTheirOffsets) {
    // The fields before the message list take 152 bytes and the list 256 entries of 6: 152 + 1536
    // = 1688. A changed size stops the build here, before an offset below is tested.
    static_assert(RoomRecord::kSize == 1688);
    std::array<uint8_t, RoomRecord::kSize> b{};
    le::put16(b, 0, 0x1234);
    // The lengths count the NUL: nine letters and one make 10.
    std::memcpy(b.data() + 2, "Gardening", 10);
    std::memcpy(b.data() + 22, "roses", 6);
    le::put16(b, 42, ROOM_INUSE | ROOM_DIRECTORY | ROOM_NETWORK);
    std::memcpy(b.data() + 44, "/srv/files", 11);
    std::memcpy(b.data() + 108, "garden", 7);
    std::memcpy(b.data() + 118, "ginfo", 6);
    std::memcpy(b.data() + 128, "gdir", 5);
    le::put16(b, 138, 7);
    // The aides are two-byte slots from 138 on, so this is index 2.
    le::put16(b, 142, 0xFFFF);
    le::put8(b, 144, 3);
    le::put8(b, 145, 2);
    le::put32(b, 146, 99999);
    le::put16(b, 150, 200);
    le::put32(b, 152, 501);   // msgList[0].msgNo
    le::put16(b, 156, 17);    // msgList[0].sector
    // Entry 255 sits at 152 + 255 * 6 = 1682. It is decoded although msgSlots is 200, so the list
    // is read whole whatever that count says.
    le::put32(b, 1682, 777);  // msgList[255].msgNo
    le::put16(b, 1686, 0x0102);

    RoomRecord r = RoomRecord::decode(b);
    EXPECT_EQ(r.roomId, 0x1234);
    EXPECT_EQ(r.name, "Gardening");
    EXPECT_EQ(r.password, "roses");
    EXPECT_EQ(r.flags, ROOM_INUSE | ROOM_DIRECTORY | ROOM_NETWORK);
    EXPECT_EQ(r.dirPath, "/srv/files");
    EXPECT_EQ(r.archiveName, "garden");
    EXPECT_EQ(r.infoName, "ginfo");
    EXPECT_EQ(r.extDirName, "gdir");
    EXPECT_EQ(r.roomAides[0], 7);
    EXPECT_EQ(r.roomAides[2], 0xFFFF);
    EXPECT_EQ(r.floor, 3);
    EXPECT_EQ(r.netRole, 2);
    EXPECT_EQ(r.lastNetMsgNo, 99999u);
    EXPECT_EQ(r.msgSlots, 200);
    EXPECT_EQ(r.msgList[0], (MsgPointer{501, 17}));
    EXPECT_EQ(r.msgList[255], (MsgPointer{777, 0x0102}));
    EXPECT_EQ(r.encode(), b);
}

TEST(RoomRecordLayout, ReadThenWriteGivesTheSameBytes) {
    // The seed is fixed and mt19937 gives the same sequence on every platform, so a failure
    // repeats.
    std::mt19937 rng(1688);
    std::array<uint8_t, RoomRecord::kSize> b{};
    for (auto& x : b) x = static_cast<uint8_t>(rng());
    // The name starts at 2, so it ends after at most four characters, and the random bytes from 7
    // on must still come back.
    b[6] = 0;  // a name with bytes behind its NUL
    EXPECT_EQ(RoomRecord::decode(b).encode(), b);
}

TEST(RoomTabEntryLayout, FieldsAndRoundTrip) {
    std::array<uint8_t, RoomTabEntry::kSize> b{};
    le::put16(b, 0, 42);
    // The literal has an inner NUL: 10 bytes cover "Lobby", that NUL and "junk". The decoded name
    // must stop at the NUL, yet the junk must be written back.
    std::memcpy(b.data() + 2, "Lobby\0junk", 10);
    le::put16(b, 22, ROOM_INUSE | ROOM_SKIPPED);
    le::put32(b, 24, 0x01020304);
    le::put8(b, 28, 5);
    le::put8(b, 29, 1);
    le::put32(b, 30, 0xA0B0C0D0);
    RoomTabEntry e = RoomTabEntry::decode(b);
    EXPECT_EQ(e.roomId, 42);
    EXPECT_EQ(e.name, "Lobby");
    EXPECT_EQ(e.flags, ROOM_INUSE | ROOM_SKIPPED);
    EXPECT_EQ(e.newestMsgNo, 0x01020304u);
    EXPECT_EQ(e.floor, 5);
    EXPECT_EQ(e.netRole, 1);
    EXPECT_EQ(e.lastNetMsgNo, 0xA0B0C0D0u);
    std::array<uint8_t, RoomTabEntry::kSize> out{};
    e.encode(out);
    EXPECT_EQ(out, b);
}

}  // namespace vlmr
