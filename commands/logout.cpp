#include "calllog/calllog.h"
#include "commands/callstate.h"
#include "commands/login.h"
#include "core/board.h"
#include "core/calljournal.h"
#include "msgs/msgring.h"
#include "rooms/roomnav.h"
#include "term/input.h"
#include "term/keywait.h"
#include "term/modem.h"
#include "term/output.h"
#include "text/showfile.h"
#include "text/textresource.h"
#include "users/userlog.h"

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
        showText(b, 116);
    }
    if (call.loggedIn) {
        UserRecord& u = call.curUser;
        atLineStart(b);
        printOutLine(b, "%s logoff %s", u.userName, dateTimeString(b));
        markCurrentRoomRead(b);
        u.lastCallDay = call.todayDay;
        if (!b.logtab.empty()) b.logtab[0].lastCallDay = call.todayDay;
        if (call.callLimit != 0)
            u.minutesLeft =
                static_cast<uint8_t>(std::min<uint32_t>(255, (secondsLeft(b.clock, call.callTimer) + 30) / 60));
        saveCaller(b);
        if (mode != LogoutMode::Quiet) writeCallLog(b, LogKind::Logout, "");
        call.loggedIn = false;
    }
    call.callLimit = call.online ? b.cfg.defaultTimeLimit : 0;
    startTimer(b.clock, call.callTimer, static_cast<uint16_t>(call.callLimit * 60));
    if (b.doorMode) return;
    refreshCallState(b);
    if (mode != LogoutMode::Leave) return;
    if (call.consoleMode)
        leaveConsoleMode(b);
    else
        hangUp(b);
}
