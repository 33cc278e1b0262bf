#include "commands/messagesteps.h"

#include "commands/entermessage.h"
#include "commands/readmessages.h"
#include "core/board.h"
#include "core/fileopen.h"
#include "msgs/msglist.h"
#include "posting/commit.h"
#include "posting/delivery.h"
#include "posting/notices.h"
#include "rooms/roomfile.h"

void postSystemNotice(Board& b, int slot, const std::string& text) { postNoticeInRoom(b, slot, text); }

void sendWelcomeMail(Board& b, std::string_view fileName) {
    File f = safeOpen(b.clock, resolveName(std::string(fileName)), "rb", Share::DenyWrite);
    if (!f || !b.call.loggedIn) return;
    MessageRecord mail;
    mail.author = b.cfg.sysopName;
    mail.recipient = b.call.curUser.userName;
    for (int c; (c = std::getc(f.get())) != EOF && mail.msgText.size() < kMsgTextMax;)
        if (c != 0 && c != 0xFF && c != '\r') mail.msgText.push_back(static_cast<char>(c));

    const int here = b.call.curRoomNo;
    MessageRecord kept = std::move(b.call.curMsg);
    if (here != MAIL) {
        storeRoom(b);
        loadRoom(b, MAIL);
    }
    b.call.curMsg = std::move(mail);
    MailAddressee to{b.call.curUser, b.call.curLogSlot};
    storeMessage(b, to);  // delivery keeps the caller's own copy of the mailbox in step
    b.call.curMsg = std::move(kept);
    if (here != MAIL) {
        loadRoom(b, here);
    } else {
        loadMailList(b);
    }
}

void readNewMessages(Board& b) { readMessages(b, ReadMode::New, false); }

bool compactMailbox(Board& b) { return purgeMailbox(b.call.curUser, lowestMailNo(b)); }
