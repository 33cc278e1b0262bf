#include "commands/entermessage.h"

#include "commands/messageeditor.h"
#include "commands/recipient.h"
#include "core/board.h"
#include "core/controlchars.h"
#include "core/fileopen.h"
#include "core/stringutil.h"
#include "core/textnumbers.h"
#include "files/lineio.h"
#include "files/xmodem.h"
#include "formats/configrecord.h"
#include "formats/netblock.h"
#include "msgs/holdfile.h"
#include "msgs/showmessage.h"
#include "net/netaddress.h"
#include "posting/commit.h"
#include "posting/delivery.h"
#include "rooms/roomfile.h"
#include "term/callersettings.h"
#include "term/input.h"
#include "term/keywait.h"
#include "term/output.h"
#include "text/commandcodes.h"
#include "text/textresource.h"

namespace vlmr {

namespace {

bool readFileMessage(Board& b) {
    std::string spec;
    if (editLine(b, "Filespec: ", spec, kFileSpecSize, EDIT_ABORT | EDIT_ECHO) == KEY_ABORTED || spec.empty())
        return false;
    File f = openFile(spec, "rb", Share::DenyWrite);
    if (f && f.size() >= kFileMessageMax) {
        putText(b, "File too long!\n");
        return false;
    }
    if (!f || !isPlainFile(spec)) {
        showText(b, TEXT_FILE_MISSING, spec);
        return false;
    }
    // A text file: its lines end in CR LF or LF, and a lone CR ends one too.
    std::string& text = b.call.curMsg.msgText;
    for (int c, last = EOF; (c = std::getc(f.get())) != EOF; last = c) {
        if (c == '\n' && last == '\r') continue;
        auto t = static_cast<uint8_t>(c == '\r' ? '\n' : c);
        if (isStorableChar(t)) text.push_back(static_cast<char>(t));
    }
    return true;
}

// Characters as they come until Ctrl-Z or the limit: a carriage return is a line end, a line feed is
// dropped, and what the line editor would not store (escape and the other control characters) is
// dropped as well.
bool readAsciiUpload(Board& b) {
    if (askYesNo(b, false, "Ready for upload") != 1) return false;
    std::string& text = b.call.curMsg.msgText;
    while (text.size() < static_cast<size_t>(kUploadMax)) {
        int c = waitForKey(b);
        if (c == CTRL_Z) break;
        if (uint8_t t = translateKey(c); isStorableChar(t)) text.push_back(static_cast<char>(t));
    }
    lineSettleAfterTextUpload(b);
    if (text.size() > static_cast<size_t>(kUploadMax)) text.resize(kUploadMax);
    return true;
}

// A message by Xmodem or Ymodem. The sink never stops the sender: the transfer runs to its end, the
// text ending at the limit or at a Ctrl-Z (which sets outputState to 3 for the rest of the blocks);
// the other bytes go through the input translation table and are kept as the line editor keeps keys.
bool readProtocolUpload(Board& b) {
    if (askYesNo(b, false, "Ready for upload") != 1) return false;
    std::string& text = b.call.curMsg.msgText;
    b.call.outputState = OUT_NORMAL;
    bool ok = xmodemReceive(b, [&](std::span<const uint8_t> bytes) {
        if (b.call.outputState != OUT_NORMAL) return 1;
        for (uint8_t c : bytes) {
            if (text.size() >= static_cast<size_t>(kUploadMax)) break;
            if (c == CTRL_Z) {
                b.call.outputState = OUT_STOP;
                break;
            }
            if (uint8_t t = translateKey(c); isStorableChar(t)) text.push_back(static_cast<char>(t));
        }
        return 1;
    });
    b.call.outputState = OUT_NORMAL;
    return ok;
}

bool gatherText(Board& b, EntryMode mode, bool escapeEnds) {
    switch (mode) {
        case EntryMode::Typed: return editMessage(b, escapeEnds) == EditResult::Save;
        case EntryMode::File: return readFileMessage(b);
        case EntryMode::Ascii: return readAsciiUpload(b);
        case EntryMode::Xmodem:
        case EntryMode::Ymodem: return readProtocolUpload(b);
    }
    return false;
}

bool mayEnterHere(Board& b) {
    if (b.call.loggedIn || (b.cfg.flags & CFG_UNLOGGEDENTER)) return true;
    return false;
}

void takeUpHeldMessage(Board& b) {
    if (!b.call.messageHeld) {
        showText(b, TEXT_NOTHING_HELD);
        return;
    }
    b.call.messageHeld = false;
    HeldMessage held;
    if (!readHoldFile(b, held).ok()) {
        atLineStart(b);
        putLine(b, "Sorry, couldn't open the hold file");
        return;
    }
    b.call.curMsg = held.msg;
    enterMessage(b, EntryMode::Typed, false, held.netFlag);
}

// A net message: the destination system first.
void netMessageCommand(Board& b) {
    if (!(b.netBlock.netFlags & NET_ON)) {
        showText(b, TEXT_NET_OFF);
        return;
    }
    if (!b.call.loggedIn || !(b.call.curUser.userFlags & USER_NETPRIV)) {
        showText(b, TEXT_NO_NETWORK_RIGHTS);
        return;
    }
    if (askNetAddress(b)) enterMessage(b, EntryMode::Typed, false, true);
}

}  // namespace

bool enterMessage(Board& b, EntryMode mode, bool escapeEnds, bool network) {
    Call& call = b.call;
    MessageRecord& m = call.curMsg;
    const uint16_t flags = call.roombuf.flags;
    if ((call.curUser.userFlags & USER_NOWRITE) && call.curRoomNo != MAIL) {
        showText(b, TEXT_NO_WRITE);
        return false;
    }
    if ((flags & ROOM_READONLY) && !callerIsAide(b)) {
        showText(b, TEXT_READ_ONLY_ROOM);
        return false;
    }
    if (flags & ROOM_ANON) {
        if (askYesNoText(b, false, fetchText(b, TEXT_ANONYMOUS)) == 1)
            m.msgFlags |= MSG_ANON;
        else
            m.msgFlags &= static_cast<uint8_t>(~MSG_ANON);
    }
    MailAddressee to;
    if (!resolveRecipient(b, to)) return false;
    m.author = call.curUser.userName;
    call.heldNetFlag = network;
    if (!gatherText(b, mode, escapeEnds)) return false;

    const bool toAide = equalsIgnoreCase(m.recipient, "Sysop") && m.netDest.empty() && call.curRoomNo == MAIL;
    if (toAide) loadRoom(b, AIDE);
    if (network && (call.roombuf.flags & (ROOM_NETWORK | ROOM_ALLNET))) m.netDest = "&&";
    if (!m.netDest.empty()) {
        m.originId = b.cfg.nodeId;
        m.originName = b.cfg.nodeName;
        m.originSuffix = b.cfg.nodeNValue;
    }
    bool stored = storeMessage(b, to);
    if (toAide) {
        loadRoom(b, MAIL);
        loadMailList(b);
    }
    return stored;
}

bool messageEnterCommand(Board& b, int code) {
    struct Entry {
        int code;
        EntryMode mode;
        bool escapeEnds, network;
    };
    static constexpr Entry kEntries[] = {
        {ENTER_MESSAGE, EntryMode::Typed, false, true},
        {ENTER_BLOCK, EntryMode::Typed, true, true},
        {ENTER_FILE, EntryMode::File, false, true},
        {ENTER_LOCAL, EntryMode::Typed, false, false},
        {ENTER_ASCII, EntryMode::Ascii, false, true},
        {ENTER_XMODEM, EntryMode::Xmodem, false, true},
        {ENTER_YMODEM, EntryMode::Ymodem, false, true},
        {ENTER_LOCAL_ASCII, EntryMode::Ascii, false, false},
        {ENTER_LOCAL_XMODEM, EntryMode::Xmodem, false, false},
        {ENTER_LOCAL_YMODEM, EntryMode::Ymodem, false, false},
    };
    const bool netUpload = code == ENTER_NET_ASCII || code == ENTER_NET_XMODEM || code == ENTER_NET_YMODEM;
    const Entry* entry = nullptr;
    for (const Entry& e : kEntries)
        if (e.code == code) entry = &e;
    if (!entry && code != ENTER_HELD && code != ENTER_NET && !netUpload) return false;

    // Callers who have not logged in may enter mail (to the sysop) only, unless the board lets them.
    if (!mayEnterHere(b) && !(code == ENTER_MESSAGE && b.call.curRoomNo == MAIL)) {
        showText(b, TEXT_ENTER_REFUSED);
        return true;
    }
    atLineStart(b);
    if (netUpload) return true;  // offered in the menus, but they do nothing
    if (code == ENTER_HELD) {
        takeUpHeldMessage(b);
    } else {
        b.call.curMsg = MessageRecord{};
        if (code == ENTER_NET)
            netMessageCommand(b);
        else
            enterMessage(b, entry->mode, entry->escapeEnds, entry->network);
    }
    return true;
}

}  // namespace vlmr
