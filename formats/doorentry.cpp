/*
 * Converts one door table record between its 213 bytes and a struct; decode also keeps the whole
 * record in raw, which encode takes as its base.
 */
#include "formats/doorentry.h"

#include <algorithm>

#include "formats/bytes.h"

namespace vlmr {

DoorEntry DoorEntry::decode(std::span<const uint8_t, kSize> bytes) {
    DoorEntry e;
    std::copy(bytes.begin(), bytes.end(), e.raw.begin());
    e.directory = le::getStr(bytes, 0, kTextField);
    e.name = le::getStr(bytes, 64, kNameField);
    e.program = le::getStr(bytes, 84, kTextField);
    e.arguments = le::getStr(bytes, 148, kTextField);
    e.flags = le::get8(bytes, 212);
    return e;
}

std::array<uint8_t, DoorEntry::kSize> DoorEntry::encode() const {
    // Starting from the bytes as read keeps what lies behind a string's NUL; an entry that was not
    // decoded starts from zeros.
    std::array<uint8_t, kSize> b = raw;
    le::putStr(b, 0, kTextField, directory);
    le::putStr(b, 64, kNameField, name);
    le::putStr(b, 84, kTextField, program);
    le::putStr(b, 148, kTextField, arguments);
    le::put8(b, 212, flags);
    return b;
}

}  // namespace vlmr
