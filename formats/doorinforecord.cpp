/*
 * Lays out the caller's details as the bytes of the drop file, in one direction only.
 */
#include "formats/doorinforecord.h"

#include "formats/bytes.h"

namespace vlmr {

std::array<uint8_t, DoorInfoRecord::kSize> DoorInfoRecord::encode() const {
    // No line below writes byte 32, so the zero fill is what gives it its value.
    std::array<uint8_t, kSize> b{};
    le::putStr(b, 0, 20, name);
    le::put16(b, 20, secondsLeft);
    le::put8(b, 22, comPort);
    le::put16(b, 23, logSlot);
    le::put16(b, 25, firstCallDay);
    le::put8(b, 27, screenHeight);
    le::put8(b, 28, screenWidth);
    le::put16(b, 29, userFlags);
    le::put8(b, 31, termType);
    le::put16(b, 33, roomSlot);
    le::put16(b, 35, lineRate10);
    le::putStr(b, 37, 20, systemName);
    return b;
}

}  // namespace vlmr
