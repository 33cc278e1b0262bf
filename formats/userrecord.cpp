/*
 * Converts a user account between its 929-byte stored form and its fields. decode keeps the
 * original bytes as well, and encode writes the fields over them. The offsets stand in both
 * functions and have to agree. The last byte is shared by two fields and some bits that no field
 * holds, so it is taken apart and rebuilt with masks.
 */
#include "formats/userrecord.h"

#include "formats/bytes.h"

namespace vlmr {

UserRecord UserRecord::decode(std::span<const uint8_t, kSize> b) {
    UserRecord u;
    std::copy(b.begin(), b.end(), u.raw.begin());
    u.userName = le::getStr(b, 0, 20);
    u.password = le::getStr(b, 20, 20);
    u.userFlags = le::get16(b, 40);
    u.firstCallDay = le::get16(b, 42);
    u.callCount = le::get16(b, 44);
    u.lastCallDay = le::get16(b, 46);
    u.birthMonth = le::get8(b, 48);
    u.birthDay = le::get8(b, 49);
    u.timeLimit = le::get8(b, 50);
    u.minutesLeft = le::get8(b, 51);
    u.ldCredits = le::get8(b, 52);
    u.nulls = le::get8(b, 53);
    u.screenHeight = le::get8(b, 54);
    u.screenWidth = le::get8(b, 55);
    // The mailbox is stored as two arrays, not as pairs: 64 numbers from 56 to 311, then 64
    // sectors from 312 to 439. Index i in both belongs to the same message.
    for (size_t i = 0; i < kMailboxSlots; ++i) {
        u.mailNo[i] = le::get32(b, 56 + 4 * i);
        u.mailSector[i] = le::get16(b, 312 + 2 * i);
    }
    for (size_t i = 0; i < kMarks; ++i) {
        u.msgMark[i] = le::get32(b, 440 + 4 * i);
        u.mailMark[i] = le::get32(b, 472 + 4 * i);
    }
    // Access words fill 504 to 759 and age bytes 760 to 887, so a larger kRoomStateSlots would run
    // into the forwarding names.
    for (size_t i = 0; i < kRoomStateSlots; ++i) {
        u.roomAccess[i] = le::get16(b, 504 + 2 * i);
        u.roomAge[i] = le::get8(b, 760 + i);
    }
    u.forwardSystem = le::getStr(b, 888, 20);
    u.forwardName = le::getStr(b, 908, 20);
    // A byte of 0x21 gives terminal type 1 and character set 2.
    u.termType = le::get8(b, 928) & 0x0F;
    u.charset = (le::get8(b, 928) >> 4) & 0x03;
    return u;
}

void UserRecord::encode(std::span<uint8_t, kSize> b) const {
    std::copy(raw.begin(), raw.end(), b.begin());
    le::putStr(b, 0, 20, userName);
    le::putStr(b, 20, 20, password);
    le::put16(b, 40, userFlags);
    le::put16(b, 42, firstCallDay);
    le::put16(b, 44, callCount);
    le::put16(b, 46, lastCallDay);
    le::put8(b, 48, birthMonth);
    le::put8(b, 49, birthDay);
    le::put8(b, 50, timeLimit);
    le::put8(b, 51, minutesLeft);
    le::put8(b, 52, ldCredits);
    le::put8(b, 53, nulls);
    le::put8(b, 54, screenHeight);
    le::put8(b, 55, screenWidth);
    for (size_t i = 0; i < kMailboxSlots; ++i) {
        le::put32(b, 56 + 4 * i, mailNo[i]);
        le::put16(b, 312 + 2 * i, mailSector[i]);
    }
    for (size_t i = 0; i < kMarks; ++i) {
        le::put32(b, 440 + 4 * i, msgMark[i]);
        le::put32(b, 472 + 4 * i, mailMark[i]);
    }
    for (size_t i = 0; i < kRoomStateSlots; ++i) {
        le::put16(b, 504 + 2 * i, roomAccess[i]);
        le::put8(b, 760 + i, roomAge[i]);
    }
    le::putStr(b, 888, 20, forwardSystem);
    le::putStr(b, 908, 20, forwardName);
    // The top two bits come from raw, and the masks keep an oversized value out of its neighbour's
    // bits. With raw 0xD1, charset 2 and termType 1 the byte becomes 0xE1.
    le::put8(b, 928, static_cast<uint8_t>((raw[928] & 0xC0) | (charset & 0x03) << 4 | (termType & 0x0F)));
}

std::array<uint8_t, UserRecord::kSize> UserRecord::encode() const {
    std::array<uint8_t, kSize> out{};
    encode(out);
    return out;
}

}  // namespace vlmr
