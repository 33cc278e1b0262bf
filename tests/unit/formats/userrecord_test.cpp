// The byte layouts of the user record and the recency-table entry.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "formats/bytes.h"
#include "formats/logtab.h"
#include "formats/userrecord.h"

namespace vlmr {

// Checking array elements near the ends fixes where the neighbours begin: msgMark[7] at 468 puts
// msgMark[0] at 440, right behind mailSector[63] at 438, and roomAccess[127] at 758 puts
// roomAccess[0] at 504. A changed element size or count would shift these.
TEST(UserRecordLayout, FieldsSitAtTheirOffsets) {
    std::array<uint8_t, UserRecord::kSize> b{};
    static_assert(UserRecord::kSize == 929);
    std::memcpy(b.data() + 0, "Ann Smith", 10);
    std::memcpy(b.data() + 20, "pw1234", 7);
    le::put16(b, 40, 0x0512);
    le::put16(b, 44, 77);
    le::put8(b, 50, 255);
    le::put8(b, 55, 132);
    le::put32(b, 60, 0x01020304);  // mailNo[1]
    le::put16(b, 438, 0xBEEF);     // mailSector[63]
    le::put32(b, 468, 4242);       // msgMark[7]
    le::put32(b, 472, 17);         // mailMark[0]
    le::put16(b, 758, 0x8123);     // roomAccess[127]
    le::put8(b, 760, 7);           // roomAge[0]
    le::put8(b, 887, 3);           // roomAge[127]
    std::memcpy(b.data() + 888, "Farnode", 8);
    std::memcpy(b.data() + 908, "Annie", 6);
    le::put8(b, 928, 1);

    UserRecord u = UserRecord::decode(b);
    EXPECT_EQ(u.userName, "Ann Smith");
    EXPECT_EQ(u.password, "pw1234");
    EXPECT_EQ(u.userFlags, 0x0512);
    EXPECT_EQ(u.callCount, 77);
    EXPECT_EQ(u.timeLimit, 255);
    EXPECT_EQ(u.screenWidth, 132);
    EXPECT_EQ(u.mailNo[1], 0x01020304u);
    EXPECT_EQ(u.mailSector[63], 0xBEEF);
    EXPECT_EQ(u.msgMark[7], 4242u);
    EXPECT_EQ(u.mailMark[0], 17u);
    EXPECT_EQ(u.roomAccess[127], 0x8123);
    EXPECT_EQ(u.roomAge[0], 7);
    EXPECT_EQ(u.roomAge[127], 3);
    EXPECT_EQ(u.forwardSystem, "Farnode");
    EXPECT_EQ(u.forwardName, "Annie");
    EXPECT_EQ(u.termType, 1);

    u.roomAccess[0] = 0x0005;
    u.forwardName = "Al";
    auto out = u.encode();
    EXPECT_EQ(le::get16(out, 504), 0x0005);
    EXPECT_EQ(le::getStr(out, 908, 20), "Al");
    // "Annie" had its 'i' at 911. "Al" takes 908 and 909 and its NUL 910, so a copy that stopped
    // at the NUL would leave that 'i' in the record.
    EXPECT_EQ(out[911], 0) << "a shorter string leaves nothing of the old one behind";
}

// Byte 928: the terminal type below, the character set in bits 4 and 5, the top bits kept. A record
// of an older board (0 or 1 there) is the line's character set.
TEST(UserRecordLayout, TerminalTypeAndCharacterSetShareTheLastByte) {
    struct Case {
        uint8_t stored, termType, charset;
    };
    // 0xE1 is 1110 0001 in bits: the low part gives type 1, bits 4 and 5 hold 2 for UTF-8, and the
    // two top bits belong to neither field but must survive the encode.
    const Case cases[] = {
        {0x00, 0, CHARSET_LINE}, {0x01, 1, CHARSET_LINE}, {0x11, 1, CHARSET_CP437},
        {0x20, 0, CHARSET_UTF8}, {0xE1, 1, CHARSET_UTF8},
    };
    for (const Case& c : cases) {
        std::array<uint8_t, UserRecord::kSize> b{};
        b[928] = c.stored;
        UserRecord u = UserRecord::decode(b);
        EXPECT_EQ(u.termType, c.termType) << int(c.stored);
        EXPECT_EQ(u.charset, c.charset) << int(c.stored);
        EXPECT_EQ(u.encode()[928], c.stored);
    }
    // From 0xC1 the top bits 0xC0 stay, UTF-8 adds 0x20 and type 0 clears the low bit, which gives
    // 0xE0.
    std::array<uint8_t, UserRecord::kSize> b{};
    b[928] = 0xC1;
    UserRecord u = UserRecord::decode(b);
    u.charset = CHARSET_UTF8;
    u.termType = 0;
    EXPECT_EQ(u.encode()[928], 0xE0) << "the choice changes bits 4 and 5 only; the top bits stay";
}

// Bytes that no field explains must come through decode and encode too, such as those behind a
// string's NUL when the string was not changed. The fixed seed gives the same record on each run,
// so a failure can be repeated.
TEST(UserRecordLayout, ReadThenWriteGivesTheSameBytes) {
    std::mt19937 rng(929);
    std::array<uint8_t, UserRecord::kSize> b{};
    for (auto& x : b) x = static_cast<uint8_t>(rng());
    b[5] = 0;  // a name with bytes behind its NUL
    EXPECT_EQ(UserRecord::decode(b).encode(), b);
}

// Slot and day are 16-bit little-endian values around the flag byte at offset 2, so the day starts
// at the odd offset 3.
TEST(LogTabEntryLayout, FiveBytes) {
    const std::array<uint8_t, 5> b{0x34, 0x12, 0x05, 0x78, 0x56};
    LogTabEntry e = LogTabEntry::decode(b);
    EXPECT_EQ(e.logSlot, 0x1234);
    EXPECT_EQ(e.ltFlags, LT_INUSE | LT_KEEP);
    EXPECT_EQ(e.lastCallDay, 0x5678);
    std::array<uint8_t, 5> out{};
    e.encode(out);
    EXPECT_EQ(out, b);
}

}  // namespace vlmr
