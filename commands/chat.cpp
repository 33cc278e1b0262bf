#include "commands/handlers.h"
#include "core/board.h"
#include "core/controlchars.h"
#include "core/exitsignal.h"
#include "core/textnumbers.h"
#include "core/timer.h"
#include "term/carrier.h"
#include "term/console.h"
#include "term/input.h"
#include "term/linewait.h"
#include "term/modem.h"
#include "term/output.h"
#include "text/showfile.h"
#include "text/textresource.h"

namespace vlmr {

namespace {

constexpr int kPageRounds = 6;
constexpr int kBellsPerRound = 6;

bool keyFromEitherSide(Board& b) { return localKeyWaiting(b) || modemCharWaiting(b); }

// Blocks until a key comes from either side or `tenths` have passed; true when a key came. A caller
// who hangs up ends the call (his closed line would wake every wait at once).
bool waitForEitherKey(Board& b, uint16_t tenths) {
    TimerRecord t;
    startTimer(b.clock, t, tenths);
    for (;;) {
        if (keyFromEitherSide(b)) return true;
        if (b.call.online && !haveCarrier(b)) carrierLost(b);
        uint32_t left = tenthsLeft(b.clock, t);
        if (left == 0) return false;
        waitDevices(b, static_cast<int>(left * 100), true);
        checkExitSignal(b);
    }
}

// One round of the page: up to six bells a second apart; true as soon as a key is waiting.
bool ringBell(Board& b) {
    for (int i = 0; i < kBellsPerRound; ++i) {
        modemPutChar(b, BEL);
        consolePutChar(b, BEL);
        if (waitForEitherKey(b, 10)) return true;
    }
    return false;
}

void sendToBoth(Board& b, uint8_t c) {
    if (c == '\n') {
        sendToBoth(b, '\r');
        c = '\n';
    }
    modemPutChar(b, c);
    consolePutChar(b, c);
}

}  // namespace

void chatCommand(Board& b) {
    endLine(b);
    if (b.call.consoleMode) {
        chat(b);
    } else if (!(b.cfg.flags & CFG_CHATOFF) || (b.call.curUser.userFlags & USER_AIDE)) {
        pageSysop(b);
    } else {
        showFile(b, "nochat", FILE_BLURB);
    }
}

void pageSysop(Board& b) {
    showText(b, TEXT_PAGING_SYSOP);
    bool keyCame = false;
    for (int round = 0; round < kPageRounds && !keyCame && haveCarrier(b); ++round) keyCame = ringBell(b);

    if (localKeyWaiting(b)) {
        localGetKey(b);
        b.call.consoleMode = true;
        chat(b);
        b.call.consoleMode = false;
    } else if (!keyCame) {
        // Nobody answered: later callers are told that chat is off.
        b.cfg.flags |= CFG_CHATOFF;
        showFile(b, "nochat", FILE_BLURB);
    } else if (modemCharWaiting(b)) {
        modemGetChar(b);
    }
}

void chat(Board& b) {
    if (!b.call.online) {
        showText(b, TEXT_CHAT_NOBODY_ON);
        return;
    }
    uint32_t secondsKept = secondsLeft(b.clock, b.call.callTimer);
    bool snoopKept = b.call.snoopOff;
    uint8_t echoKept = b.call.echoMode;
    b.call.snoopOff = false;
    b.call.echoMode = ECHO_BOTH;
    showText(b, TEXT_CHAT_BEGINS, b.cfg.sysopName);
    consoleWrite(b, "<ESC> to exit\n");

    while (haveCarrier(b)) {
        bool any = false;
        if (modemCharWaiting(b)) {
            any = true;
            int c = modemGetChar(b);
            uint8_t t = c < 0 ? 0 : translateKey(c);
            if (t != 0 && t != ESC) sendToBoth(b, t);
        }
        if (localKeyWaiting(b)) {
            any = true;
            int c = localGetKey(b);
            uint8_t t = c < 0 ? 0 : translateKey(c);
            if (t == ESC) {
                // Chat time does not count against the caller.
                startTimer(b.clock, b.call.callTimer, static_cast<uint16_t>(secondsKept));
                b.call.echoMode = echoKept;
                showText(b, TEXT_CHAT_ENDED);
                b.call.snoopOff = snoopKept;
                return;
            }
            if (t != 0) sendToBoth(b, t);
        }
        if (!any) {
            waitDevices(b, 1000, true);
            checkExitSignal(b);
        }
    }
}

}  // namespace vlmr
