#include "msgs/msgread.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/board.h"
#include "msgs/msgring.h"

namespace vlmr {

namespace {

constexpr size_t kNumberBuffer = 40;

uint32_t decimal(const std::string& s) { return static_cast<uint32_t>(std::strtoul(s.c_str(), nullptr, 10)); }
uint16_t hex16(const std::string& s) { return static_cast<uint16_t>(std::strtoul(s.c_str(), nullptr, 16)); }

}  // namespace

bool readMessage(Board& b) {
    MessageRecord& m = b.call.curMsg;
    m = MessageRecord{};
    const uint32_t start = b.msgCursor.bytesTaken;
    const uint32_t turn = ringBytes(b, b.msgCursor.base);
    auto turnSpent = [&] { return b.msgCursor.bytesTaken - start > turn; };

    // The start byte within a turn of the ring (and the byte after it).
    if (!takeMsgBytesThrough(b, MSG_START, start + turn + 1)) return false;
    m.msgNo = decimal(getMsgString(b, kNumberBuffer));

    while (!turnSpent()) {
        uint8_t tag = getMsgByte(b);
        switch (tag) {
            case MSG_START:
                b.msgCursor.pushbackByte = MSG_START;  // a message without text: the next one begins
                --b.msgCursor.bytesTaken;
                return true;
            case '!':
                m.msgFlags |= MSG_ANON;
                getMsgByte(b);
                break;
            case 'A': m.author = getMsgString(b, kMsgNameMax + 1); break;
            case 'N': m.originName = getMsgString(b, kMsgNameMax + 1); break;
            case 'O': m.originId = getMsgString(b, kMsgNameMax + 1); break;
            case 'R': m.roomName = getMsgString(b, kMsgNameMax + 1); break;
            case 'T': m.recipient = getMsgString(b, kMsgNameMax + 1); break;
            case 'X': m.originSuffix = getMsgString(b, kMsgNameMax + 1); break;
            case 'Q': m.netDest = getMsgString(b, kMsgNameMax + 1); break;
            case 'P': m.auxText = getMsgString(b, kMsgAuxMax + 1); break;
            case 'd': m.dateCode = hex16(getMsgString(b, kNumberBuffer)); break;
            case 'c': m.timeCode = hex16(getMsgString(b, kNumberBuffer)); break;
            case 'S':
            case 's': {
                std::string v = getMsgString(b, kNumberBuffer);
                size_t blank = v.find(' ');
                m.originNo = blank == std::string::npos
                                 ? decimal(v)
                                 : decimal(v.substr(0, blank)) * 65536u + decimal(v.substr(blank + 1));
                break;
            }
            case 'M':
                m.msgText = getMsgString(b, kMsgTextMax + 1);
                for (char *p = m.msgText.data(), *end = p + m.msgText.size();
                     (p = static_cast<char*>(std::memchr(p, '\r', static_cast<size_t>(end - p)))) != nullptr; ++p)
                    *p = '\n';
                return !turnSpent();
            default:
                getMsgString(b, 1);  // an unknown field: skipped with its value
                break;
        }
    }
    return false;
}

uint32_t findMessage(Board& b, MsgBase base, uint16_t sector, uint32_t msgNo) {
    seekMsg(b, base, sector, 0);
    // Every message starting in `sector` lies within two turns of the ring from its start; a ring of
    // one sector never leaves it, so the count of bytes ends the walk as well.
    const uint32_t limit = 2 * ringBytes(b, base);
    for (;;) {
        if (!readMessage(b)) {
            b.call.curMsg = MessageRecord{};
            return 0;
        }
        if (b.call.curMsg.msgNo == msgNo || b.msgCursor.bufSector != sector || b.msgCursor.bytesTaken > limit)
            return b.call.curMsg.msgNo;
    }
}

}  // namespace vlmr
