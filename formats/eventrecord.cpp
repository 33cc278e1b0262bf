/*
 * Converts the long part of a timed event between its record and a struct, keeping no copy of the
 * bytes read.
 */
#include "formats/eventrecord.h"

#include "formats/bytes.h"

namespace vlmr {

// The span has no fixed length, so it must hold at least kSize bytes: name ends at 196 + 64 = 260.
EventDetail EventDetail::decode(std::span<const uint8_t> b) {
    EventDetail d;
    d.number = le::get16(b, 0);
    d.exitCode = le::get8(b, 2);
    d.networkType = le::get8(b, 3);
    d.program = le::getStr(b, 4, 64);
    d.arguments = le::getStr(b, 68, 128);
    d.name = le::getStr(b, 196, 64);
    return d;
}

std::vector<uint8_t> EventDetail::encode() const {
    std::vector<uint8_t> b(kSize, 0);
    le::put16(b, 0, number);
    le::put8(b, 2, exitCode);
    le::put8(b, 3, networkType);
    le::putStr(b, 4, 64, program);
    le::putStr(b, 68, 128, arguments);
    le::putStr(b, 196, 64, name);
    return b;
}

}  // namespace vlmr
