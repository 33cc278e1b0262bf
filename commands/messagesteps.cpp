/*
 * Hands steps of a login to the message store, the reader and the mailbox; only sendWelcomeMail
 * does more, borrowing curMsg and the current room and putting both back.
 */
#include "commands/messagesteps.h"

#include <fstream>
#include <sstream>

#include "commands/readmessages.h"
#include "core/board.h"
#include "msgs/msglist.h"
#include "msgs/msgwrite.h"
#include "platform/file.h"
#include "posting/delivery.h"
#include "posting/notices.h"
#include "rooms/roomfile.h"

namespace vlmr {

void postSystemNotice(Board& b, int slot, const std::string& text) { postNoticeInRoom(b, slot, text); }

void sendWelcomeMail(Board& b, std::string_view fileName) {
    std::ifstream in(resolveName(std::string(fileName)));
    // Without the file nothing has been touched yet, so there is nothing to restore.
    if (!in) return;
    std::ostringstream text;
    text << in.rdbuf();
    Call& call = b.call;
    const int here = call.curRoomNo;
    MessageRecord kept = std::move(call.curMsg);
    loadRoom(b, MAIL);
    // A moved-from record holds unspecified values, so a fresh one is assigned before the fields
    // are filled; leftovers could otherwise go out with the mail.
    call.curMsg = MessageRecord{};
    call.curMsg.msgText = text.str();
    call.curMsg.author = b.cfg.sysopName;
    call.curMsg.recipient = call.curUser.userName;
    MsgPointer p = writeMessage(b);
    // Delivered to the caller's own record in memory, which the logout writes back.
    if (p.msgNo != 0) deliverMail(b, call.curUser, call.curLogSlot, p);
    call.curMsg = std::move(kept);
    loadRoom(b, here);
}

void readNewMessages(Board& b) { readMessages(b, ReadMode::New, false); }

bool compactMailbox(Board& b) { return purgeMailbox(b.call.curUser, lowestMailNo(b)); }

}  // namespace vlmr
