#include "calllog/calllog.h"
#include "commands/callstate.h"
#include "commands/login.h"
#include "core/board.h"
#include "core/calljournal.h"
#include "core/textnumbers.h"
#include "msgs/msgring.h"
#include "rooms/roomfile.h"
#include "rooms/roomnav.h"
#include "term/input.h"
#include "term/keywait.h"
#include "term/modem.h"
#include "term/output.h"
#include "text/showfile.h"
#include "text/textresource.h"
#include "users/userlog.h"

namespace vlmr {

void saveCaller(Board& b) {
    UserRecord& u = b.call.curUser;
    u.msgMark[0] = baseHeader(b, MsgBase::Msg).highestMsgNo;
    u.mailMark[0] = baseHeader(b, MsgBase::Mail).highestMsgNo;
    writeUser(b, u, b.call.curLogSlot);
}

void logout(Board& b, LogoutMode mode) {
    Call& call = b.call;
    if (mode == LogoutMode::Leave && !call.consoleMode && call.online) {
        noteCallEnd(b, CallEnd::LoggedOut);
        showFile(b, "logoff", FILE_BLURB);
        showText(b, TEXT_GOODBYE);
    }
    const bool wasLoggedIn = call.loggedIn;
    if (wasLoggedIn) {
        // The account is brought up to date before the "logoff" line goes out: a caller who is gone
        // by then (or a stop of the board while the line waits) must not cost the call its count,
        // read marks and settings, nor its "out" record.
        UserRecord& u = call.curUser;
        markCurrentRoomRead(b);
        u.lastCallDay = call.todayDay;
        if (!b.logtab.empty()) b.logtab[0].lastCallDay = call.todayDay;
        if (call.callLimit != 0)
            u.minutesLeft =
                static_cast<uint8_t>(std::min<uint32_t>(255, (secondsLeft(b.clock, call.callTimer) + 30) / 60));
        saveCaller(b);
        if (mode != LogoutMode::Quiet) writeCallLog(b, LogKind::Logout, "");
        call.loggedIn = false;
        atLineStart(b);
        printOutLine(b, "%s logoff %s", u.userName, dateTimeString(b));
    }
    call.callLimit = call.online ? b.cfg.defaultTimeLimit : 0;
    startTimer(b.clock, call.callTimer, static_cast<uint16_t>(call.callLimit * 60));
    if (b.doorMode) return;
    refreshCallState(b);
    // Logged out, the caller may see only what a guest sees: the room he was in may be private.
    if (wasLoggedIn) loadRoom(b, LOBBY);
    if (mode != LogoutMode::Leave) return;
    // The caller leaves: the next one has not had the warning of a preemptive event. An event that
    // became due during the call stays pending: it runs now that the line is free.
    clearEventMarks(b.eventtab, EVENT_WARNED);
    if (call.consoleMode)
        leaveConsoleMode(b);
    else
        hangUp(b);
}

}  // namespace vlmr
