#include "posting/commit.h"

#include "core/board.h"
#include "core/stringutil.h"
#include "msgs/msglist.h"
#include "msgs/msgwrite.h"
#include "msgs/netspool.h"
#include "msgs/showmessage.h"
#include "posting/delivery.h"
#include "rooms/roomfile.h"
#include "text/textresource.h"
#include "text/textuses.h"
#include "users/userlog.h"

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

void commitToMailboxes(Board& b, MsgPointer p, MailAddressee& to) {
    MessageRecord& m = b.call.curMsg;
    b.call.curUser.mailMark[0] = p.msgNo;
    if (!m.netDest.empty()) {
        if (spoolNetMail(b, m.netDest, p).ok()) return;
        showText(b, TEXT_NO_SUCH_SYSTEM, m.netDest);
        if (b.call.loggedIn) deliverMail(b, b.call.curUser, b.call.curLogSlot, p);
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
