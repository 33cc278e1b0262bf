// The door table's record and the binary drop file are file formats: each field at its offset,
// little-endian, pinned with real bytes.
#include <gtest/gtest.h>

#include <array>
#include <string_view>

#include "formats/doorentry.h"
#include "formats/doorinforecord.h"

namespace vlmr {

namespace {

template <size_t N>
void putText(std::array<uint8_t, N>& b, size_t off, std::string_view s) {
    for (size_t i = 0; i <= s.size(); ++i) b.at(off + i) = i < s.size() ? static_cast<uint8_t>(s[i]) : 0;
}

}  // namespace

TEST(DoorEntry, FieldsSitAtTheirOffsetsAndUnknownBytesSurvive) {
    std::array<uint8_t, DoorEntry::kSize> raw{};
    for (size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<uint8_t>(0x80 | (i * 5));  // behind each NUL
    putText(raw, 0, "doors/wall");
    putText(raw, 64, "The Wall");
    putText(raw, 84, "/usr/bin/wall.sh");
    putText(raw, 148, "$: @n");
    raw[212] = 0x2C;
    DoorEntry e = DoorEntry::decode(raw);
    EXPECT_EQ(e.directory, "doors/wall");
    EXPECT_EQ(e.name, "The Wall");
    EXPECT_EQ(e.program, "/usr/bin/wall.sh");
    EXPECT_EQ(e.arguments, "$: @n");
    EXPECT_EQ(e.flags, DOOR_SYSOP | 0x08 | 0x20);
    EXPECT_EQ(e.encode(), raw);

    // A new record: every byte it does not set is zero.
    DoorEntry fresh;
    fresh.name = "Wall";
    fresh.program = "wall";
    fresh.flags = 0x09;
    std::array<uint8_t, DoorEntry::kSize> want{};
    putText(want, 64, "Wall");
    putText(want, 84, "wall");
    want[212] = 0x09;
    EXPECT_EQ(fresh.encode(), want);
}

TEST(DoorInfoRecord, FieldsSitAtTheirOffsets) {
    DoorInfoRecord r;
    r.name = "Ann Admin";
    r.secondsLeft = 0x0E10;  // 3600
    r.comPort = 1;
    r.logSlot = 0x0203;
    r.firstCallDay = 0x4050;
    r.screenHeight = 24;
    r.screenWidth = 80;
    r.userFlags = 0x0187;
    r.termType = 1;
    r.roomSlot = 0x0102;
    r.lineRate10 = 3840;  // 0x0F00
    r.systemName = "A Vellmor Board";
    std::array<uint8_t, DoorInfoRecord::kSize> want{};
    putText(want, 0, "Ann Admin");
    want[20] = 0x10, want[21] = 0x0E;
    want[22] = 1;
    want[23] = 0x03, want[24] = 0x02;
    want[25] = 0x50, want[26] = 0x40;
    want[27] = 24, want[28] = 80;
    want[29] = 0x87, want[30] = 0x01;
    want[31] = 1;
    want[33] = 0x02, want[34] = 0x01;
    want[35] = 0x00, want[36] = 0x0F;
    putText(want, 37, "A Vellmor Board");
    EXPECT_EQ(r.encode(), want);

    // Names are cut to 19 characters and keep their NUL.
    r.name = std::string(25, 'N');
    r.systemName = std::string(39, 'S');
    auto cut = r.encode();
    EXPECT_EQ(cut[18], 'N');
    EXPECT_EQ(cut[19], 0);
    EXPECT_EQ(cut[55], 'S');
    EXPECT_EQ(cut[56], 0);
}

}  // namespace vlmr
