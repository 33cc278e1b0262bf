// The message ring as the board reads it: whatever vlmrmsg.sys holds, looking for a message from any
// sector ends (no crash, no endless walk), and every message read is written back by the board's own
// encoder so that reading it again gives the same message, apart from what the writer never stores
// (0xFF inside a value, the `P` field, an origin number without a destination).
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/board.h"
#include "core/exit.h"
#include "formats/msgbaseheader.h"
#include "formats/msgringformat.h"
#include "fuzz/fuzzcheck.h"
#include "msgs/msgread.h"
#include "msgs/msgwrite.h"

using namespace vlmr;

namespace {

// A base file of `ring` (zero-filled to whole sectors, at least one) behind the 1024-byte head.
void writeBase(const char* name, std::vector<uint8_t> ring, std::array<uint8_t, kBaseHeaderSize>& header) {
    size_t sectors = std::max<size_t>(1, (ring.size() + kMsgSectorSize - 1) / kMsgSectorSize);
    ring.resize(sectors * kMsgSectorSize, 0);
    MsgBaseHeader h;
    h.ringSectors = static_cast<uint16_t>(sectors);
    h.lowestMsgNo = 1;
    h.encode(header);
    std::vector<uint8_t> file(kRingStart, 0);
    std::copy(header.begin(), header.end(), file.begin());
    file.insert(file.end(), ring.begin(), ring.end());
    writeWholeFile(name, file.data(), file.size());
}

File openBase(const char* name) {
    File f = openFile(name, "r+b", Share::None);
    fuzzCheck(static_cast<bool>(f), "a base file written here opens");
    return f;
}

std::string withoutFF(std::string s) {
    std::erase(s, '\xFF');
    return s;
}

// What reading `m` again after the board wrote it must give.
MessageRecord asWritten(const MessageRecord& m) {
    MessageRecord w = m;
    // The writer adds the number field (read back as originNo) for a destination that keeps a byte;
    // one made only of bytes it leaves out is none.
    bool keeps = std::any_of(m.netDest.begin(), m.netDest.end(), [](char c) { return c != 0 && c != '\xFF'; });
    w.originNo = keeps ? m.msgNo : 0;
    for (std::string* s :
         {&w.msgText, &w.author, &w.originName, &w.originId, &w.roomName, &w.recipient, &w.netDest, &w.originSuffix})
        *s = withoutFF(*s);
    w.auxText.clear();
    return w;
}

// The first field in which two messages differ, with both values; empty when they are the same.
std::string firstDifference(const MessageRecord& a, const MessageRecord& b) {
    auto text = [](const std::string& s) { return "\"" + s + "\""; };
    auto num = [](uint32_t n) { return std::to_string(n); };
    const std::array<std::array<std::string, 3>, 14> fields{{
        {"msgText", text(a.msgText), text(b.msgText)},
        {"msgFlags", num(a.msgFlags), num(b.msgFlags)},
        {"originNo", num(a.originNo), num(b.originNo)},
        {"msgNo", num(a.msgNo), num(b.msgNo)},
        {"dateCode", num(a.dateCode), num(b.dateCode)},
        {"timeCode", num(a.timeCode), num(b.timeCode)},
        {"author", text(a.author), text(b.author)},
        {"originName", text(a.originName), text(b.originName)},
        {"originId", text(a.originId), text(b.originId)},
        {"roomName", text(a.roomName), text(b.roomName)},
        {"recipient", text(a.recipient), text(b.recipient)},
        {"netDest", text(a.netDest), text(b.netDest)},
        {"originSuffix", text(a.originSuffix), text(b.originSuffix)},
        {"auxText", text(a.auxText), text(b.auxText)},
    }};
    for (const auto& [name, x, y] : fields)
        if (x != y) return name + ": read back " + x + ", expected " + y;
    return {};
}

// The message read is written to the mail base alone and read back from there.
void readsBackAsWritten(Board& b, const MessageRecord& m) {
    std::vector<uint8_t> bytes = encodeMessage(m, m.msgNo);
    writeBase("vlmrmail.sys", bytes, b.mailBaseHeader);
    b.mailFile = openBase("vlmrmail.sys");
    uint32_t found = findMessage(b, MsgBase::Mail, 0, m.msgNo);
    fuzzCheck(found == m.msgNo, "a message the board wrote is found again");
    std::string difference = firstDifference(b.call.curMsg, asWritten(m));
    fuzzCheck(difference.empty(), "a message read, written and read again is the same; " + difference);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    enterScratchDirectory("msgring");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 64 * kMsgSectorSize) return 0;  // a few dozen sectors show every way a ring goes wrong
    Board b;
    writeBase("vlmrmsg.sys", std::vector<uint8_t>(data, data + size), b.msgBaseHeader);
    b.msgFile = openBase("vlmrmsg.sys");
    uint16_t sectors = MsgBaseHeader::decode(b.msgBaseHeader).ringSectors;
    std::vector<MessageRecord> read;
    try {
        for (uint16_t sector = 0; sector < sectors; ++sector) {
            // Message number 0 is never stored: the walk goes on to the end of the sector's messages.
            if (findMessage(b, MsgBase::Msg, sector, 0) != 0) read.push_back(b.call.curMsg);
        }
        for (const MessageRecord& m : read) readsBackAsWritten(b, m);
    } catch (const CrashRequest& c) {
        fuzzCheck(false, "reading a whole ring file never stops the board (code " + std::to_string(c.code) + ")");
    }
    return 0;
}
