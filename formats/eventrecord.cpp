#include "formats/eventrecord.h"

#include "formats/bytes.h"

namespace vlmr {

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
