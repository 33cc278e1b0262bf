#include <cstdio>
#include <utility>

#include "app/pending.h"
#include "app/program.h"
#include "core/board.h"
#include "core/calljournal.h"
#include "term/modem.h"

namespace vlmr {

void resetSession(Board& b) {
    journalCallDone(b);
    b.call.snoopOff = (b.cfg.flags3 & CFG3_SNOOPOFF) != 0;
    closeCommandFiles(b);
    b.call.auditFile.close();
    b.call.printFile.close();
    b.call.echoMode = ECHO_BOTH;
    b.call.outputState = OUT_NORMAL;
    b.call.inTransfer = false;
    resetModem(b);
    if (b.call.loggedIn) callHook(b.hooks.logout, b, LogoutMode::Stay);
    // However the call ended, the next caller has not had the warning of a preemptive event; an event
    // that became due during the call stays pending.
    clearEventMarks(b.eventtab, EVENT_WARNED);

    // Everything else of the call starts afresh; the line's mode and the room shown at the idle
    // prompt carry over to the next call.
    Call fresh;
    fresh.consoleMode = b.call.consoleMode;
    fresh.snoopOff = b.call.snoopOff;
    fresh.online = b.call.online;
    fresh.lineRate10 = b.call.lineRate10;
    fresh.roombuf = std::move(b.call.roombuf);
    fresh.curRoomNo = b.call.curRoomNo;
    b.call = std::move(fresh);
}

}  // namespace vlmr
