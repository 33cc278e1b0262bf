/*
 * Hands a stored mail to its readers by putting its pointer into user records: deliverMail does
 * one record, and the loops over a group and over all accounts call it for each account they pick.
 * Both loops leave the caller out. loadMailList goes the other way and shows the caller's mailbox
 * as the room's message list.
 */
#include "posting/delivery.h"

#include "core/board.h"
#include "core/textnumbers.h"
#include "msgs/mailgroups.h"
#include "msgs/msglist.h"
#include "msgs/msgring.h"
#include "rooms/roomfile.h"
#include "term/output.h"
#include "text/textresource.h"
#include "users/userlog.h"

namespace vlmr {

namespace {

bool isCaller(const Board& b, int slot) { return b.call.loggedIn && slot == b.call.curLogSlot; }

}  // namespace

uint32_t lowestMailNo(const Board& b) { return baseHeader(b, MsgBase::Mail).lowestMsgNo; }

void deliverMail(Board& b, UserRecord& rec, int slot, MsgPointer p) {
    putInMailbox(rec, lowestMailNo(b), p);
    writeUser(b, rec, slot);
    // When rec is a separate copy of the caller's record, curUser still has the old mailbox and
    // would undo the delivery when it is saved. Just the two mail fields are copied, so other
    // changes in curUser stay.
    if (isCaller(b, slot) && &rec != &b.call.curUser) {
        b.call.curUser.mailNo = rec.mailNo;  // the caller's own copy follows its record
        b.call.curUser.mailSector = rec.mailSector;
    }
}

void deliverToGroup(Board& b, MsgPointer p) {
    while (std::optional<std::string> member = nextGroupMember(b)) {
        std::string name = *member;
        if (name.empty()) continue;  // the rest of a member line cut at its length: no name
        UserRecord rec;
        UserMatch found = findUser(b, false, name, rec);
        if (found.ambiguous) {
            showText(b, TEXT_AMBIGUOUS_NAME, name);
        } else if (!found.slot) {
            showText(b, TEXT_NO_SUCH_USER, name);
        } else if (!isCaller(b, *found.slot) && purgeMailbox(rec, lowestMailNo(b))) {
            // Reached when purgeMailbox finds room in rec; what it purged is saved by
            // deliverMail's write.
            putLine(b, rec.userName);
            deliverMail(b, rec, *found.slot, p);
        }
    }
}

void deliverToEveryone(Board& b, MsgPointer p) {
    const uint8_t height = b.call.curUser.screenHeight;
    b.call.curUser.screenHeight = 0;  // no page pauses in the long list
    const size_t slots = std::min<size_t>(b.cfg.logSlots, b.usernames.size());
    for (size_t slot = 0; slot < slots; ++slot) {
        if (isCaller(b, static_cast<int>(slot)) || b.usernames[slot].empty()) continue;
        putText(b, b.usernames[slot]);
        UserRecord rec;
        readUser(b, rec, static_cast<int>(slot));
        deliverMail(b, rec, static_cast<int>(slot), p);
        putLine(b, "-sent");
    }
    b.call.curUser.screenHeight = height;
}

void loadMailList(Board& b) {
    // updateRoomTab then writes the entry of curRoomNo, so that must be the Mail room too.
    copyMailboxToList(b.call.roombuf, b.call.curUser);
    updateRoomTab(b);
}

}  // namespace vlmr
