#include "msgs/msgwrite.h"

#include <fmt/format.h>

#include "core/board.h"
#include "core/dates.h"
#include "core/stringutil.h"
#include "msgs/msgring.h"
#include "msgs/textcase.h"
#include "text/textuses.h"

namespace vlmr {

namespace {

void putValue(std::vector<uint8_t>& out, std::string_view value, size_t longest) {
    size_t kept = 0;
    for (char ch : value) {
        auto byte = static_cast<uint8_t>(ch);
        if (byte == 0 || byte == MSG_START) continue;
        if (kept++ == longest) break;
        out.push_back(byte);
    }
    out.push_back(0);
}

// True when putValue keeps something of `value`.
bool keepsAnything(std::string_view value) {
    for (char ch : value)
        if (ch != 0 && static_cast<uint8_t>(ch) != MSG_START) return true;
    return false;
}

void putField(std::vector<uint8_t>& out, char tag, std::string_view value, size_t longest = kMsgNameMax) {
    out.push_back(static_cast<uint8_t>(tag));
    putValue(out, value, longest);
}

}  // namespace

std::vector<uint8_t> encodeMessage(const MessageRecord& m, uint32_t number) {
    std::vector<uint8_t> out;
    out.push_back(MSG_START);
    putValue(out, fmt::format("{}", number), 39);
    if (m.msgFlags & MSG_ANON) putField(out, '!', "");
    putField(out, 'd', fmt::format("{:x}", m.dateCode));
    putField(out, 'c', fmt::format("{:x}", m.timeCode));
    putField(out, 'R', m.roomName);
    if (!m.author.empty()) putField(out, 'A', m.author);
    if (!m.recipient.empty()) putField(out, 'T', m.recipient);
    if (!m.originName.empty()) putField(out, 'N', m.originName);
    if (!m.originId.empty()) putField(out, 'O', m.originId);
    // A destination that is all bytes a message cannot hold is none: no Q, and no S that names a
    // number without it.
    if (keepsAnything(m.netDest)) {
        putField(out, 'Q', m.netDest);
        putField(out, 'S', fmt::format("{}", number));
    }
    if (!m.originSuffix.empty()) putField(out, 'X', m.originSuffix);
    putField(out, 'M', m.msgText, kMsgTextMax);
    return out;
}

MsgPointer appendMessage(Board& b, MsgBase base, const MessageRecord& m) {
    checkBaseHeader(b, base);
    MsgBaseHeader h = baseHeader(b, base);
    const uint32_t number = h.highestMsgNo + 1;
    std::vector<uint8_t> bytes = encodeMessage(m, number);
    if (bytes.size() >= ringBytes(b, base)) return {};

    const MsgPointer where{number, h.writeSector};
    seekMsg(b, base, h.writeSector, h.writeOffset);
    for (uint8_t byte : bytes) putMsgByte(b, byte);
    flushMsgSector(b);

    h = baseHeader(b, base);  // lowestMsgNo may have risen while older messages were overwritten
    h.highestMsgNo = number;
    h.writeSector = b.msgCursor.bufSector;
    h.writeOffset = b.msgCursor.bufOffset;
    setBaseHeader(b, base, h);
    writeBaseHeader(b, base);
    return where;
}

MsgPointer writeMessage(Board& b) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    now(b.clock, year, month, day, hour, minute, second);
    return writeMessage(b, packDate(year, month, day), packTime(hour, minute, second));
}

MsgPointer writeMessage(Board& b, uint16_t dateCode, uint16_t timeCode) {
    MessageRecord& m = b.call.curMsg;
    m.dateCode = dateCode;
    m.timeCode = timeCode;
    m.roomName = b.call.roombuf.name;
    // Whatever path a text came by (typed, uploaded, a notice that names an uploaded file), it holds
    // only what the line editor stores: no control character reaches the readers' terminals.
    m.msgText = storableText(m.msgText);
    for (std::string* name : {&m.author, &m.recipient, &m.originName, &m.originId, &m.netDest, &m.originSuffix})
        *name = storableText(*name, true);
    fixTextCase(m.msgText);

    MessageRecord stored = m;
    if (!b.call.loggedIn && equalsIgnoreCase(stored.author, kSystemAuthorName)) stored.author.clear();
    if (equalsIgnoreCase(stored.netDest, "&L")) stored.netDest = kAllLocalSystems;
    return appendMessage(b, currentBase(b), stored);
}

}  // namespace vlmr
