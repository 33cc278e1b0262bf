#include "msgs/showmessage.h"

#include <fmt/format.h>

#include "core/board.h"
#include "core/dates.h"
#include "core/stringutil.h"
#include "core/textnumbers.h"
#include "msgs/msgread.h"
#include "msgs/msgring.h"
#include "term/output.h"
#include "text/textresource.h"

namespace vlmr {

namespace {

// A word of a message text is cut into parts of at most this many characters.
constexpr size_t kMaxTextWord = 149;
constexpr int kPartsPerLook = 12;  // words on one line between looks at the caller's keys

bool sysopSees(const Board& b) { return (b.call.curUser.userFlags & USER_SYSOP) != 0 && !b.call.printFile; }

// The text word by word through the formatter, stopping when the caller asks; unchanged into a file.
// The caller's keys are looked at once a line (at a line end, or after a few words on one line): a
// look costs the line a round of system calls, and a line is as soon as any reader can ask to stop.
// True when the caller asked to stop or skip.
bool showText(Board& b, std::string_view s) {
    Call& call = b.call;
    size_t pos = 0;
    int partsSinceLook = 0;
    while (pos < s.size()) {
        // The words that fit the line as they stand go out together, with a key look after them.
        if (size_t taken = putWordsThatFit(b, s.substr(pos)); taken > 0) {
            pos += taken;
            partsSinceLook = 0;
            if (checkForInterrupt(b)) {
                if (call.outputState == OUT_NEXT) endLine(b);
                return true;
            }
            continue;
        }
        size_t end = pos;
        if (s[pos] == '\f' || s[pos] == '\r') {
            end = pos + 1;
        } else {
            while (end < s.size() && end - pos < kMaxTextWord && s[end] != ' ' && s[end] != '\f' && s[end] != '\r')
                ++end;
            while (end < s.size() && s[end] == ' ') ++end;
        }
        std::string_view part = s.substr(pos, end - pos);
        pos = end;
        if (call.printFile) {
            call.printFile.write(part);
            continue;
        }
        const uint8_t column = call.crtColumn;
        putWord(b, part);
        if (call.crtColumn > column && ++partsSinceLook < kPartsPerLook && pos < s.size()) continue;
        partsSinceLook = 0;
        if (checkForInterrupt(b)) {
            if (call.outputState == OUT_NEXT) endLine(b);
            return true;
        }
    }
    return false;
}

}  // namespace

std::string messageHeader(Board& b, const MessageRecord& m) {
    const bool anonymous = (m.msgFlags & MSG_ANON) != 0;
    if (anonymous && !sysopSees(b)) return fetchText(b, TEXT_ANONYMOUS);
    std::string h = anonymous ? "  Anon msg;" : "  ";
    if (m.dateCode != 0) {
        int year = 0, month = 0, day = 0;
        unpackDate(m.dateCode, year, month, day);
        h += fmt::format(" {}-{:.3}-{:02}", day, std::string_view(monthName(month)), twoDigitYear(year));
    }
    if (m.timeCode != 0) {
        int hour = 0, minute = 0, second = 0;
        unpackTime(m.timeCode, hour, minute, second);
        h += fmt::format(" {}:{:02}", hour, minute);
    }
    if (!m.author.empty()) h += " from " + m.author;
    if (!m.originName.empty()) {
        h += " @ " + m.originName;
        if (!m.originSuffix.empty()) h += "_" + m.originSuffix;
    }
    if (!m.roomName.empty() && !equalsIgnoreCase(m.roomName, b.call.roombuf.name)) h += " in " + m.roomName + ">";
    if (!m.recipient.empty()) h += " to " + m.recipient;
    if (!m.netDest.empty() && m.netDest != "&&") h += " (on " + m.netDest + ")";
    return h;
}

bool showMessage(Board& b, uint16_t sector, uint32_t msgNo) {
    MessageRecord& m = b.call.curMsg;
    if (findMessage(b, currentBase(b), sector, msgNo) != msgNo) {
        if (!b.call.inTransfer) printOut(b, "Sorry, can't find message %lu", static_cast<unsigned long>(msgNo));
        m = MessageRecord{};
        return false;
    }
    atLineStart(b);
    if (!showText(b, messageHeader(b, m)) && !showText(b, "\n ")) showText(b, m.msgText);
    m.netDest.clear();
    return true;
}

void showMessageToFile(Board& b, File f, uint16_t sector, uint32_t msgNo) {
    b.call.printFile = std::move(f);
    const uint8_t column = b.call.crtColumn;  // the screen's column is not the file's
    showMessage(b, sector, msgNo);
    endLine(b);
    b.call.printFile.close();
    b.call.crtColumn = column;
}

bool appendMessageToFile(Board& b, const std::string& fileName, uint16_t sector, uint32_t msgNo) {
    File f = openFile(fileName, "ab", Share::None);
    if (!f) return false;
    showMessageToFile(b, std::move(f), sector, msgNo);
    return true;
}

}  // namespace vlmr
