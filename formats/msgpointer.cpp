/*
 * Packs a message pointer into six bytes, number first and sector at offset 4, and unpacks it.
 */
#include "formats/msgpointer.h"
#include "formats/bytes.h"

namespace vlmr {

MsgPointer MsgPointer::decode(std::span<const uint8_t> bytes) { return {le::get32(bytes, 0), le::get16(bytes, 4)}; }

void MsgPointer::encode(std::span<uint8_t> bytes) const {
    le::put32(bytes, 0, msgNo);
    le::put16(bytes, 4, sector);
}

}  // namespace vlmr
