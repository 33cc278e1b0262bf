#include "posting/commit.h"

#include <fmt/format.h>

#include "calllog/calllog.h"
#include "core/board.h"
#include "core/stringutil.h"
#include "core/textnumbers.h"
#include "msgs/msglist.h"
#include "msgs/msgwrite.h"
#include "msgs/showmessage.h"
#include "netdata/netspool.h"
#include "netdata/nodetable.h"
#include "posting/delivery.h"
#include "rooms/roomfile.h"
#include "term/output.h"
#include "text/textresource.h"
#include "text/textuses.h"
#include "users/userlog.h"

namespace vlmr {

namespace {

void commitToRoom(Board& b, MsgPointer p) {
    RoomRecord& room = b.call.roombuf;
    b.call.curUser.msgMark[0] = p.msgNo;
    addToRoomList(room, p);
    if ((room.flags & ROOM_NETWORK) && !b.call.curMsg.netDest.empty()) room.lastNetMsgNo = p.msgNo;
    storeRoom(b);
    if (isPlainName(room.archiveName)) {     // a journal stays in the board directory
        MessageRecord kept = b.call.curMsg;  // the journal reads the message back into curMsg
        appendMessageToFile(b, room.archiveName + ".ark", p.sector, p.msgNo);
        b.call.curMsg = std::move(kept);
    }
}

// Mail the network's spool did not take (its system is gone, a spool file would not take it) stays in
// the ring: the caller is told and finds it in his own mailbox; the console and the call log say so.
void keepUnspooledMail(Board& b, MsgPointer p, const Status& why) {
    const MessageRecord& m = b.call.curMsg;
    if (!equalsIgnoreCase(m.netDest, kAllLocalNodes) && !nodeNamedExactly(b, m.netDest))
        showText(b, TEXT_NO_SUCH_SYSTEM, m.netDest);
    atLineStart(b);
    putLine(b, b.call.loggedIn ? "The mail was not sent; it is kept in your own mailbox." : "The mail was not sent.");
    b.operatorMessage(fmt::format("Mail {} for {} not spooled: {}\n", p.msgNo, m.netDest, why.message()));
    writeCallLog(b, LogKind::NetOut, kUnspooledMailLog);
    if (b.call.loggedIn) deliverMail(b, b.call.curUser, b.call.curLogSlot, p);
}

void commitToMailboxes(Board& b, MsgPointer p, MailAddressee& to) {
    MessageRecord& m = b.call.curMsg;
    b.call.curUser.mailMark[0] = p.msgNo;
    if (!m.netDest.empty()) {
        Status spooled = spoolNetMail(b, m.netDest, p);
        if (!spooled.ok()) keepUnspooledMail(b, p, spooled);
    } else if (!m.recipient.empty() && m.recipient[0] == '>') {
        deliverToGroup(b, p);
    } else if (equalsIgnoreCase(m.recipient, kSystemAuthorName)) {
        deliverToEveryone(b, p);
    } else if (to.slot >= 0) {
        deliverMail(b, to.rec, to.slot, p);
    }
}

}  // namespace

void commitMessage(Board& b, MsgPointer p, MailAddressee& to) {
    if (b.call.curRoomNo == MAIL)
        commitToMailboxes(b, p, to);
    else
        commitToRoom(b, p);
    b.call.curMsg.recipient.clear();
    b.call.curMsg.netDest.clear();
}

bool storeMessage(Board& b, MailAddressee& to) {
    MsgPointer p = writeMessage(b);
    if (p.msgNo == 0) return false;
    commitMessage(b, p, to);
    return true;
}

}  // namespace vlmr
