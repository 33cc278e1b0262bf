/*
 * Greets at start-up and at the start of a call. It first logs out a user who is still on, then
 * loads room 0 and refreshes the call state, so the texts that follow are sent for a guest. They
 * go out under OUT_PRIORITY, and OUT_NORMAL is put back at the end.
 */
#include <fmt/printf.h>

#include "app/pending.h"
#include "app/program.h"
#include "commands/callstate.h"
#include "core/board.h"
#include "core/dates.h"
#include "core/textnumbers.h"
#include "core/version.h"
#include "rooms/roomfile.h"
#include "term/console.h"
#include "term/input.h"
#include "term/modem.h"
#include "term/output.h"
#include "text/showfile.h"
#include "text/textresource.h"

namespace vlmr {

void showBanner(Board& b) {
    if (b.call.loggedIn) callHook(b.hooks.logout, b, LogoutMode::Stay);
    loadRoom(b, 0);
    refreshCallState(b);  // nobody is logged in now: the guest state

    b.call.outputState = OUT_PRIORITY;
    std::string when = dateTimeText(b.clock.now());
    putText(b,
            fmt::sprintf("\fWelcome to %s, running Vellmor version %s.\f\f%s", b.cfg.systemName, kVersionText, when));
    showFile(b, "welcome", FILE_BLURB);
    if (b.cfg.flags & CFG_CALLLOG) putText(b, fmt::sprintf("\fYou are caller # %s.", formatNumber(b.callerNumber)));
    showText(b, TEXT_BANNER);
    consolePrintf(b, "Chat mode %sabled\f", (b.cfg.flags & CFG_CHATOFF) ? "dis" : "en");
    consoleWrite(b, "\nMODEM mode; ^L for CONSOLE mode\n");
    if ((b.call.curUser.userFlags & USER_SYSOP) || b.call.consoleMode)
        putText(b, fmt::sprintf("Snoop %sabled", b.call.snoopOff ? "dis" : "en"));
    if (haveCarrier(b)) {
        b.call.callLimit = b.cfg.defaultTimeLimit;
        // Runs only with a carrier, so a local session starts no timer here. The product must fit
        // 16 bits: a limit of 1092 gives 65520.
        startTimer(b.clock, b.call.callTimer, static_cast<uint16_t>(b.call.callLimit * 60));
    }
    b.call.outputState = OUT_NORMAL;
}

}  // namespace vlmr
