#include "commands/readmessages.h"

#include <cstdlib>

#include <fmt/printf.h>

#include "commands/entermessage.h"
#include "core/board.h"
#include "core/controlchars.h"
#include "core/stringutil.h"
#include "core/textnumbers.h"
#include "files/xmodem.h"
#include "formats/configrecord.h"
#include "formats/noderecord.h"
#include "msgs/msglist.h"
#include "msgs/msgread.h"
#include "msgs/msgring.h"
#include "msgs/showmessage.h"
#include "netdata/nodetable.h"
#include "posting/commit.h"
#include "posting/delivery.h"
#include "posting/notices.h"
#include "rooms/roomfile.h"
#include "rooms/roomnav.h"
#include "term/callersettings.h"
#include "term/console.h"
#include "term/input.h"
#include "term/output.h"
#include "text/commandcodes.h"
#include "text/menu.h"
#include "text/showfile.h"
#include "text/textresource.h"
#include "users/userlog.h"

namespace vlmr {

namespace {

constexpr size_t kRoomNameSize = 20;
constexpr size_t kForwardKept = 7891;  // characters of a forwarded text kept before the comment

// The choices of the prompt after a message.
constexpr uint8_t kAgain = 10, kNext = 1, kStop = 2, kReply = 3, kDelete = 4, kForward = 5, kJournal = 6;

const KeyRow mailPrompt[] = {
    {LF, "Next", 0, kNext, nullptr},        {CTRL_C, "^C", 0, kStop, nullptr},
    {'a', "Again", 0, kAgain, nullptr},     {'d', "Delete", 0, kDelete, nullptr},
    {'f', "Forward", 0, kForward, nullptr}, {sysopKey('J'), "Journal", 0, kJournal, nullptr},
    {'n', "Next", 0, kNext, nullptr},       {'r', "Reply", 0, kReply, nullptr},
    {'s', "Stop", 0, kStop, nullptr},       {},
};

const KeyRow roomPrompt[] = {
    {LF, "Next", 0, kNext, nullptr},
    {CTRL_C, "^C", 0, kStop, nullptr},
    {'a', "Again", 0, kAgain, nullptr},
    {'D', "Delete", 0, kDelete, nullptr},
    {sysopKey('J'), "Journal", 0, kJournal, nullptr},
    {'n', "Next", 0, kNext, nullptr},
    {'s', "Stop", 0, kStop, nullptr},
    {},
};

// Read codes
constexpr int kTransferCodeOffset = READ_XMODEM_FIRST - READ_FORWARD;  // 190..194 read as 80..84 do

// The name a Ymodem receiver gives the messages it is sent.
constexpr char kMessagesFileName[] = "messages.txt";

bool isSysop(const Board& b) { return (b.call.curUser.userFlags & USER_SYSOP) != 0; }
bool mayDelete(const Board& b) { return callerIsAide(b) || b.call.isRoomAideHere; }

std::string authorForNotice(Board& b) {
    return b.call.curMsg.author.empty() ? fetchText(b, TEXT_ANONYMOUS) : b.call.curMsg.author;
}

bool deleteMessage(Board& b, size_t i) {
    putText(b, "Delete message");
    endLine(b);
    MsgPointer entry = b.call.roombuf.msgList[i];
    if (b.call.curRoomNo == AIDE) return true;
    std::string text =
        fmt::sprintf("Following message from %s deleted by %s:", authorForNotice(b), b.call.curUser.userName);
    removeFromRoomList(b.call.roombuf, i);
    storeRoom(b);
    postNotice(b, text, entry);
    return true;
}

bool purgeMessage(Board& b, size_t i) {
    putText(b, "Purge message");
    endLine(b);
    removeFromRoomList(b.call.roombuf, i);
    storeRoom(b);
    return true;
}

bool moveMessage(Board& b, size_t i) {
    printOut(b, "Move message\fWhere (null=\"%s\")", b.lastMoveTarget);
    std::string name;
    if (editLine(b, "room", name, kRoomNameSize, EDIT_ABORT | EDIT_ECHO) == KEY_ABORTED) name.clear();
    name = normalizeSpaces(name);
    if (name.empty()) name = b.lastMoveTarget;
    std::optional<int> found = findRoomPartial(b, name, true);
    // The Mail room's list is a caller's mailbox: a message of the rooms cannot go there.
    if (!found || *found == MAIL) {
        showText(b, TEXT_ROOM_NOT_FOUND, name);
        return false;
    }
    const int target = *found;
    const int here = b.call.curRoomNo;
    const std::string from = b.call.roombuf.name;
    const std::string author = authorForNotice(b);
    MsgPointer entry = b.call.roombuf.msgList[i];
    removeFromRoomList(b.call.roombuf, i);
    storeRoom(b);
    loadRoom(b, target);
    b.lastMoveTarget = b.call.roombuf.name;
    addToRoomList(b.call.roombuf, entry);
    storeRoom(b);
    loadRoom(b, here);
    postNotice(b,
               fmt::sprintf("Following message from %s moved from %s> to %s> by %s", author, from, b.lastMoveTarget,
                            b.call.curUser.userName),
               entry);
    return true;
}

// The aide's choices for entry `i`; true when the room's list changed.
bool aideMessageMenu(Board& b, size_t i) {
    const MsgPointer e = b.call.roombuf.msgList[i];
    b.call.outputState = OUT_NORMAL;
    showMessage(b, e.sector, e.msgNo);
    for (;;) {
        int key = 0;
        b.call.outputState = OUT_PRIORITY;
        do {
            putText(b, "\f<D>elete <M>ove <J>ournal <A>bort p<U>rge? ");
            key = getKey(b, true);
            if (key >= 'a' && key <= 'z') key -= 'a' - 'A';
        } while (key != 'A' && key != 'D' && key != 'M' && key != 'J' && key != 'U');
        b.call.outputState = OUT_NORMAL;
        endLine(b);
        switch (key) {
            case 'A': return false;
            case 'U': return purgeMessage(b, i);
            case 'D': return deleteMessage(b, i);
            case 'M':
                if (moveMessage(b, i)) return true;
                break;
            case 'J':
                if (isSysop(b)) journalMessage(b, "", e.sector, e.msgNo);
                break;
        }
    }
}

// A reply or a forward of the message in curMsg, entered in the editor. False when the reply cannot
// be addressed (the origin system is unknown).
bool answer(Board& b, bool forward) {
    const MessageRecord read = b.call.curMsg;
    MessageRecord m;  // a new message: nothing of the one read but what the answer takes from it
    if (forward) {
        m.msgText = fmt::sprintf("Originally from %s to %s\n ", read.author, read.recipient) + read.msgText;
        if (m.msgText.size() > kForwardKept) m.msgText.resize(kForwardKept);
        m.msgText += fmt::sprintf(" \n Comment by %s:\n ", b.call.curUser.userName);
    } else {
        if (!read.originId.empty()) {
            std::optional<int> node = findNodeById(b, read.originId);
            if (!node) {
                showText(b, TEXT_NO_SUCH_SYSTEM, read.originName);
                return false;
            }
            m.netDest = b.nettab[static_cast<size_t>(*node)].name;
        }
        m.recipient = read.author;
    }
    if (equalsIgnoreCase(m.recipient, "Sysop")) m.recipient = b.cfg.sysopName;
    b.call.curMsg = std::move(m);
    enterMessage(b, EntryMode::Typed, false, false);
    return true;
}

size_t roomIndex(const Board& b) {
    return static_cast<size_t>(b.call.curRoomNo) < kRoomStateSlots ? static_cast<size_t>(b.call.curRoomNo) : 0;
}

// The mark the caller's new messages lie above in the current room.
uint32_t callerMark(const Board& b) {
    const Call& c = b.call;
    const size_t age = std::min<size_t>(c.curUser.roomAge[roomIndex(b)], kMarks - 1);
    return (c.curRoomNo == MAIL ? c.curUser.mailMark : c.curUser.msgMark)[age];
}

// "last Old message on New": the newest entry below `lower` that is still in the ring, shown first.
void showLastOld(Board& b, uint32_t lower, uint32_t lowest) {
    const RoomRecord& r = b.call.roombuf;
    for (size_t i = listSlots(r); i-- > 0;) {
        const MsgPointer e = r.msgList[i];
        if (e.msgNo != 0 && e.msgNo < lower && e.msgNo >= lowest) {
            showMessage(b, e.sector, e.msgNo);
            if (b.call.outputState == OUT_NEXT) b.call.outputState = OUT_NORMAL;
            endLine(b);
            return;
        }
    }
}

// What the caller chose at the prompt after the message at slot `i`.
int promptChoice(Board& b) {
    Call& c = b.call;
    if (c.curRoomNo == MAIL) {
        if (c.outputState == OUT_NEXT) return kNext;
        atLineStart(b);
        const std::string hint = fetchText(b, TEXT_MAIL_PROMPT);
        return menuKey(b, hint.c_str(), "Msg: ", mailPrompt);
    }
    if (c.deleteRequest && mayDelete(b)) return kDelete;
    if (c.outputState == OUT_NEXT || !(c.curUser.userFlags & USER_PROMPTEACH)) return kNext;
    atLineStart(b);
    const std::string hint = fetchText(b, TEXT_MSG_PROMPT);
    return menuKey(b, hint.c_str(), "Msg: ", roomPrompt);
}

}  // namespace

void readMessages(Board& b, ReadMode mode, bool reverse) {
    Call& c = b.call;
    const bool mail = c.curRoomNo == MAIL;
    if (mail && !c.loggedIn) {
        showFile(b, (b.cfg.flags & CFG_OPEN) ? "unlogopn" : "unlogclo", FILE_BLURB);
        return;
    }
    if (mail) loadMailList(b);  // the Mail room's list is the caller's mailbox as it stands now
    if (!callerIsExpert(b)) showText(b, TEXT_READ_HINT);
    const MsgBaseHeader h = baseHeader(b, currentBase(b));
    const uint32_t lowest = h.lowestMsgNo, highest = h.highestMsgNo;
    if (mail && !c.consoleMode) c.echoMode = ECHO_MODEM;  // private mail is not shown on the console

    const int slots = static_cast<int>(listSlots(c.roombuf));
    int i = reverse ? slots - 1 : 0;
    const int step = reverse ? -1 : 1;
    const int end = reverse ? -1 : slots;
    const uint32_t mark = callerMark(b);
    uint32_t lower = lowest, upper = highest;
    switch (mode) {
        case ReadMode::New:
            // A room never visited: every message still in the ring is new, its oldest one too (mark 7
            // holds that oldest number itself).
            lower = c.curUser.roomAge[roomIndex(b)] >= ROOMAGE_NEVER ? lowest : mark + 1;
            if ((c.curUser.userFlags & USER_LASTOLD) && !reverse && !c.inTransfer && !mail)
                showLastOld(b, lower, lowest);
            break;
        case ReadMode::Old: upper = mark; break;
        case ReadMode::Last: {
            const int n = std::clamp(std::atoi(c.menuArg.c_str()), kLastFewMin, slots);
            i = slots - n;
            break;
        }
        default: break;
    }
    lower = std::max(lower, lowest);

    bool shown = false;
    for (; i != end; i += step) {
        const MsgPointer e = c.roombuf.msgList[static_cast<size_t>(i)];
        // Once one message is shown every later one still in the ring is, whatever its number (the
        // oldest, numbered `lowest`, is still there).
        const bool show = e.msgNo != 0 && (shown ? e.msgNo >= lowest : (e.msgNo >= lower && e.msgNo <= upper));
        if (!show) continue;
        shown = true;
        if (c.outputState == OUT_STOP) break;
        bool again = true;
        bool replied = false;
        bool removed = false;
        while (again) {
            again = false;
            c.outputState = OUT_NORMAL;
            showMessage(b, e.sector, e.msgNo);
            if (c.outputState == OUT_STOP) break;
            if (c.inTransfer) {
                endLine(b);
                break;
            }
            for (bool done = false; !done;) {
                int choice = promptChoice(b);
                if (!(c.curUser.userFlags & USER_PROMPTEACH)) atLineStart(b);
                if (replied && (choice == kReply || choice == kForward)) {
                    findMessage(b, currentBase(b), e.sector, e.msgNo);  // the answer took curMsg's place
                    replied = false;
                }
                switch (choice) {
                    case kStop:
                        c.echoMode = ECHO_BOTH;
                        c.outputState = OUT_STOP;
                        return;
                    case kReply:
                    case kForward:
                        if (answer(b, choice == kForward)) {
                            replied = true;
                            if (mail && !c.consoleMode) c.echoMode = ECHO_MODEM;
                        }
                        break;
                    case kDelete:
                        if (mail) {
                            removeFromMailbox(c.curUser, static_cast<size_t>(i));
                            writeUser(b, c.curUser, c.curLogSlot);
                            loadMailList(b);
                            removed = true;
                        } else {
                            aideMessageMenu(b, static_cast<size_t>(i));
                            removed = c.roombuf.msgList[static_cast<size_t>(i)] != e;
                            c.deleteRequest = false;
                        }
                        done = true;
                        break;
                    case kJournal: journalMessage(b, "", e.sector, e.msgNo); break;
                    case kAgain:
                        again = true;
                        done = true;
                        break;
                    default: done = true; break;  // Next
                }
            }
        }
        if (c.outputState == OUT_STOP) break;
        atLineStart(b);
        // A removed entry closes its gap: the mailbox from behind, a room's list from in front. The
        // next entry of the walk then stands in this slot.
        if (removed && (mail != reverse)) i -= step;
    }
    c.echoMode = ECHO_BOTH;
}

// The new messages of every room with some, room after room, until none is left or the caller stops.
void readGlobalNew(Board& b) {
    b.call.outputState = OUT_NORMAL;
    while (b.call.outputState != OUT_STOP) {
        atLineStart(b);
        printOut(b, "%s> reading new Global\fGoto ", b.call.roombuf.name);
        if (enterRoom(b, "", Marking::Goto) == LOBBY) break;
        readMessages(b, ReadMode::New, false);
    }
}

namespace {

// The read of `code` (80..84, 95) on the caller's screen, or into the running send.
void readByCode(Board& b, int code) {
    switch (code) {
        case READ_FORWARD: readMessages(b, ReadMode::All, false); break;
        case READ_NEW: readMessages(b, ReadMode::New, false); break;
        case READ_OLD: readMessages(b, ReadMode::Old, true); break;
        case READ_REVERSE: readMessages(b, ReadMode::All, true); break;
        case READ_LAST: readMessages(b, ReadMode::Last, false); break;
        case READ_GLOBAL: readGlobalNew(b); break;
    }
}

// Ends a send that is left by a lost carrier: the output goes to the line again.
struct SendGuard {
    Board& b;
    ~SendGuard() {
        if (!b.call.inTransfer) return;
        b.call.inTransfer = false;
        b.call.transfer.sendBuffer.clear();
    }
};

// The read of `code` (80..84) packed into an Xmodem or Ymodem send (`protocol`) to the caller.
void messageTransfer(Board& b, int code, uint8_t protocol) {
    Call& c = b.call;
    c.outputState = OUT_NORMAL;
    if (!callerIsExpert(b)) showFile(b, "wcdown", FILE_BLURB);
    if (askYesNo(b, false, "Ready for message transfer") != 1) return;
    c.echoMode = ECHO_STARS;  // the console shows the send's progress, not the text
    c.transfer.protocol = protocol;
    c.transfer.longBlocks = false;
    SendGuard guard{b};
    if (startSend(b)) {
        // A Ymodem receiver needs the header block before the data; the size is not known yet.
        if (c.transfer.protocol == 'Y') sendYmodemHeader(b, kMessagesFileName, std::nullopt);
        readByCode(b, code);
        finishSend(b);
    }
    c.outputState = OUT_NORMAL;
    c.echoMode = ECHO_BOTH;
}

}  // namespace

bool messageReadCommand(Board& b, int code) {
    const bool xmodem = code >= READ_XMODEM_FIRST && code <= READ_XMODEM_LAST;
    const bool ymodem = code >= READ_YMODEM_FIRST && code <= READ_YMODEM_LAST;
    if (!xmodem && !ymodem && code != READ_FORWARD && code != READ_NEW && code != READ_OLD && code != READ_REVERSE &&
        code != READ_GLOBAL && code != READ_LAST)
        return false;
    if (!b.call.loggedIn && !(b.cfg.flags & CFG_UNLOGGEDREAD)) {
        if (b.call.curRoomNo == MAIL)
            readMessages(b, ReadMode::New, false);
        else
            showText(b, TEXT_READ_REFUSED);
        return true;
    }
    atLineStart(b);
    if (xmodem)
        messageTransfer(b, code - kTransferCodeOffset, 'X');
    else if (ymodem)
        messageTransfer(b, code - kTransferCodeOffset - (READ_YMODEM_FIRST - READ_XMODEM_FIRST), 'Y');
    else {
        ConsoleHold hold(b);  // the console copy of a long read goes in large pieces, not a write a line
        readByCode(b, code);
    }
    return true;
}

void journalMessage(Board& b, const std::string& fileName, uint16_t sector, uint32_t msgNo) {
    std::string name = fileName;
    if (name.empty()) {
        if (editLine(b, "Filespec: ", name, kFileSpecSize, EDIT_ABORT | EDIT_ECHO) == KEY_ABORTED) return;
        name = normalizeSpaces(name);
        if (name.empty()) return;
    }
    File f = openFile(name, "ab", Share::None);
    if (!f) return;
    putText(b, "Saving...");
    showMessageToFile(b, std::move(f), sector, msgNo);
    putLine(b, "done.");
}

}  // namespace vlmr
