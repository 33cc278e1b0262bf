/*
 * Prepares the caller's state by one of two paths after a common reset of skipped rooms, goto
 * history and echo. A guest gets a blank record, so nothing of an earlier caller stays in it; a
 * known caller has his own record carried forward. Both paths end with the terminal's report,
 * which has to come last to override the settings made before it.
 */
#include "commands/callstate.h"

#include "core/board.h"
#include "formats/roomrecord.h"
#include "msgs/msgring.h"
#include "rooms/roomaccess.h"
#include "term/callerterminal.h"
#include "users/userlog.h"

namespace vlmr {

namespace {
constexpr uint8_t kRoomAgeGrows = 6;  // ages below this grow by one at every login
}

void refreshCallState(Board& b) {
    for (RoomTabEntry& r : b.roomtab) r.flags = static_cast<uint16_t>(r.flags & ~ROOM_SKIPPED);
    b.call.gotoHistory.clear();
    b.call.echoMode = ECHO_BOTH;
    MsgBaseHeader msgs = baseHeader(b, MsgBase::Msg);
    MsgBaseHeader mail = baseHeader(b, MsgBase::Mail);
    UserRecord& u = b.call.curUser;

    if (!b.call.loggedIn) {
        u = UserRecord{};
        u.screenWidth = 80;
        u.userFlags = USER_LINEFEEDS | USER_PROMPTEACH;
        b.call.curFloor = 0;
        u.msgMark[0] = msgs.highestMsgNo;
        u.mailMark[0] = mail.highestMsgNo;
        for (size_t i = 1; i < kMarks; ++i) {
            u.msgMark[i] = msgs.lowestMsgNo;
            u.mailMark[i] = mail.lowestMsgNo;
        }
        if (b.roomtab.size() > MAIL) b.roomtab[MAIL].newestMsgNo = mail.highestMsgNo;
        refreshRoomAccess(b);
        applyReportedTerminal(b);  // the guest's screen is the one his terminal program reports
        return;
    }

    refreshRoomAccess(b);
    if (b.roomtab.size() > MAIL) b.roomtab[MAIL].newestMsgNo = u.mailNo[kMailboxSlots - 1];
    // Runs downwards so that each mark is copied on before it is overwritten, and before slot 0 is
    // renewed below. With msgMark[0] at 90 and a highest message of 120, slot 1 gets 90 and slot 0
    // then 120.
    for (size_t i = kMarks - 2; i > 0; --i) {
        u.msgMark[i] = u.msgMark[i - 1];
        u.mailMark[i] = u.mailMark[i - 1];
    }
    u.msgMark[kMarks - 1] = msgs.lowestMsgNo;
    u.mailMark[kMarks - 1] = mail.lowestMsgNo;
    // Stays within both slot counts; an age of 5 becomes 6 and then stops growing.
    for (size_t r = 0; r < b.cfg.roomSlots && r < kRoomStateSlots; ++r)
        if (u.roomAge[r] < kRoomAgeGrows) ++u.roomAge[r];
    moveToFront(b);
    u.msgMark[0] = msgs.highestMsgNo;
    u.mailMark[0] = mail.highestMsgNo;
    applyReportedTerminal(b);  // the stored settings give way to what the caller's terminal reports
}

}  // namespace vlmr
