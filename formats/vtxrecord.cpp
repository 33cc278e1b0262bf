/*
 * Converts a shared-room line between its fields and 30 bytes: the node ID in the first 20, three
 * 16-bit values, then the 32-bit message number at 26.
 */
#include "formats/vtxrecord.h"

#include "formats/bytes.h"

namespace vlmr {

VtxRecord VtxRecord::decode(std::span<const uint8_t> b) {
    return VtxRecord{le::getStr(b, 0, kNodeIdField), le::get16(b, 20), le::get16(b, 22), le::get16(b, 24),
                     le::get32(b, 26)};
}

std::array<uint8_t, VtxRecord::kSize> VtxRecord::encode() const {
    std::array<uint8_t, kSize> b{};
    le::putStr(b, 0, kNodeIdField, nodeId);
    le::put16(b, 20, roomId);
    le::put16(b, 22, date);
    le::put16(b, 24, time);
    le::put32(b, 26, msgNo);
    return b;
}

}  // namespace vlmr
