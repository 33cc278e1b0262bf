/*
 * Turns a message put aside in the editor into a file image of fixed size and back. Both
 * directions work from the same offset constants, so a changed offset moves reading and writing
 * together. The bytes read are not kept: encode builds the image from the fields alone, over
 * zeros.
 */
#include "formats/heldmessage.h"

#include "formats/bytes.h"

namespace vlmr {

HeldMessage HeldMessage::decode(std::span<const uint8_t, kSize> b) {
    HeldMessage h;
    // Any nonzero byte counts as set, but encode writes 1, so a stored 5 comes back as 1.
    h.netFlag = b[0] != 0;
    MessageRecord& m = h.msg;
    m.msgReserved = le::get16(b, kReserved);
    // Reading stops one byte short of each width, so a field without a NUL still keeps to the
    // in-memory limits: 8191 for the text, 19 for a name, 127 for auxText.
    m.msgText = le::getStr(b, kText, kTextWidth - 1);
    m.msgFlags = le::get8(b, kFlags);
    m.originNo = le::get32(b, kOriginNo);
    m.msgNo = le::get32(b, kMsgNo);
    m.dateCode = le::get16(b, kDateCode);
    m.timeCode = le::get16(b, kTimeCode);
    m.author = le::getStr(b, kAuthor, kNameWidth - 1);
    m.originName = le::getStr(b, kOriginName, kNameWidth - 1);
    m.originId = le::getStr(b, kOriginId, kNameWidth - 1);
    m.roomName = le::getStr(b, kRoomName, kNameWidth - 1);
    m.recipient = le::getStr(b, kRecipient, kNameWidth - 1);
    m.netDest = le::getStr(b, kNetDest, kNameWidth - 1);
    m.originSuffix = le::getStr(b, kOriginSuffix, kNameWidth - 1);
    m.auxText = le::getStr(b, kAuxText, kAuxWidth - 1);
    return h;
}

std::array<uint8_t, HeldMessage::kSize> HeldMessage::encode() const {
    std::array<uint8_t, kSize> bytes{};
    std::span<uint8_t> b(bytes);
    b[0] = netFlag ? 1 : 0;
    const MessageRecord& m = msg;
    le::put16(b, kReserved, m.msgReserved);
    le::putStr(b, kText, kTextWidth, m.msgText);
    le::put8(b, kFlags, m.msgFlags);
    le::put32(b, kOriginNo, m.originNo);
    le::put32(b, kMsgNo, m.msgNo);
    le::put16(b, kDateCode, m.dateCode);
    le::put16(b, kTimeCode, m.timeCode);
    le::putStr(b, kAuthor, kNameWidth, m.author);
    le::putStr(b, kOriginName, kNameWidth, m.originName);
    le::putStr(b, kOriginId, kNameWidth, m.originId);
    le::putStr(b, kRoomName, kNameWidth, m.roomName);
    le::putStr(b, kRecipient, kNameWidth, m.recipient);
    le::putStr(b, kNetDest, kNameWidth, m.netDest);
    le::putStr(b, kOriginSuffix, kNameWidth, m.originSuffix);
    le::putStr(b, kAuxText, kAuxWidth, m.auxText);
    return bytes;
}

}  // namespace vlmr
