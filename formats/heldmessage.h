// The hold file ("hold.%03d" / "hold.con"): a message put aside in the editor, 8476 bytes. Byte 0 is
// the network flag of the message; bytes 1..8475 are the message record field by field in its own
// order and widths (msgReserved first, auxText last), little-endian, strings NUL-terminated.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "formats/messagerecord.h"

namespace vlmr {

struct HeldMessage {
    static constexpr size_t kSize = 8476;
    // Offsets of the record's fields in the file.
    static constexpr size_t kReserved = 1, kText = 3, kFlags = 8195, kOriginNo = 8196, kMsgNo = 8200, kDateCode = 8204,
                            kTimeCode = 8206, kAuthor = 8208, kOriginName = 8228, kOriginId = 8248, kRoomName = 8268,
                            kRecipient = 8288, kNetDest = 8308, kOriginSuffix = 8328, kAuxText = 8348;
    static constexpr size_t kTextWidth = 8192, kNameWidth = 20, kAuxWidth = 128;

    bool netFlag = false;
    MessageRecord msg;

    static HeldMessage decode(std::span<const uint8_t, kSize> bytes);
    std::array<uint8_t, kSize> encode() const;
};

}  // namespace vlmr
