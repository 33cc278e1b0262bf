#include "term/keywait.h"

#include <algorithm>

#include "core/board.h"
#include "core/exitsignal.h"
#include "core/timer.h"
#include "platform/line.h"
#include "term/callersettings.h"
#include "term/carrier.h"
#include "term/console.h"
#include "term/linewait.h"
#include "term/modem.h"

namespace {

constexpr int CTRL_A = 0x01, CTRL_K = 0x0B, CTRL_L = 0x0C, CTRL_P = 0x10, CTRL_S = 0x13, TAB = 0x09;
int enterConsoleMode(Board& b, uint8_t echoMode) {
    b.call.echoMode = ECHO_MODEM;
    callHook(b.hooks.showText, b, 69);
    b.call.echoMode = echoMode;
    if (!b.call.online) {
        modemSendString(b, b.modcfg.offHookString);
        b.call.curUser.screenWidth = 80;
        callHook(b.hooks.writeCallLog, b, LogKind::Carrier, std::string());
    }
    b.call.consoleMode = true;
    return KEY_REDISPLAY;
}

// A key of the local keyboard while the caller has the line: hot keys only. -1 = keep waiting.
int modemModeHotKey(Board& b, int c) {
    Call& call = b.call;
    switch (c) {
        case CTRL_A: call.forceNetRequest = true; return 0;
        case CTRL_S:
            b.cfg.flags3 ^= CFG3_SNOOPOFF;
            call.snoopOff = (b.cfg.flags3 & CFG3_SNOOPOFF) != 0;
            consolePrintf(b, "Snoop %sabled\f", call.snoopOff ? "dis" : "en");
            return -1;
        case CTRL_P: consolePrintf(b, "\fCONSOLE mode"); return enterConsoleMode(b, ECHO_BOTH);
        case CTRL_L: consolePrintf(b, "\fLOCAL mode"); return enterConsoleMode(b, ECHO_CONSOLE);
        case CTRL_K:
            if (call.online) {
                hangUp(b);
                return 0;
            }
            return -1;
        case TAB:
            if (call.online) {
                callHook(b.hooks.sysopChat, b);
                return KEY_REDISPLAY;
            }
            return -1;
        case '?': consolePrintf(b, "\n(%s)\n", call.loggedIn ? call.curUser.userName : std::string()); return -1;
        default: return -1;
    }
}

[[noreturn]] void idleTimeOut(Board& b) {
    callHook(b.hooks.showText, b, 70);
    callHook(b.hooks.writeCallLog, b, LogKind::Sleep, std::string());
    callHook(b.hooks.logout, b, LogoutMode::Quiet);
    if (!b.call.consoleMode)
        hangUp(b);
    else
        leaveConsoleMode(b);
    carrierLost(b);
}

}  // namespace

void leaveConsoleMode(Board& b) {
    consolePrintf(b, "\fMODEM mode");
    b.call.consoleMode = false;
    if (!b.call.online) resetModem(b);
    b.call.echoMode = ECHO_BOTH;
}

int waitForKey(Board& b) {
    if (!b.term.typeAhead.empty()) {
        int c = b.term.typeAhead.front() & kTypedKeyMask;
        b.term.typeAhead.pop_front();
        // Keys the board has begun to take as answers are one typed sequence, kept whole.
        b.term.typeAheadWhole = !b.term.typeAhead.empty();
        return c;
    }
    return waitForNewKey(b);
}

int waitForNewKey(Board& b) {
    Call& call = b.call;
    // An idle time-out of 0 would drop every caller at his first prompt: it means no time-out.
    const bool idleLimit = b.modcfg.idleTimeout != 0;
    startTimer(b.clock, call.idleTimer, b.modcfg.idleTimeout);

    for (;;) {
        checkExitSignal(b);

        // a. rings, answering, carrier
        if (!call.consoleMode && b.line) {
            if (!call.online) {
                if (ringCheck(b)) {
                    b.term.ringSeen = true;
                } else if (b.term.ringSeen) {
                    b.term.ringSeen = false;
                    answerCall(b);
                    if (call.online) return KEY_REDISPLAY;
                }
            }
            if (call.online && !haveCarrier(b)) carrierLost(b);
        }

        // b. the local keyboard
        if (localKeyWaiting(b)) {
            int c = localGetKey(b);
            if (c >= 0) {
                if (call.consoleMode) {
                    if (c == CTRL_P) {
                        leaveConsoleMode(b);
                        return 0;
                    }
                    return c;
                }
                int r = modemModeHotKey(b, c);
                if (r >= 0) return r;
            }
        }

        // c. the caller's keys; while nobody is on line they only matter as ring texts. In console mode
        // whatever the line says (a caller, the modem's answer to the off-hook command) is dropped.
        bool lineHasChar = b.line && modemCharWaiting(b);
        if (lineHasChar && (call.online || call.consoleMode || b.modcfg.ringString.empty())) {
            int c = modemGetChar(b);
            if (c >= 0 && !call.consoleMode && call.online) {
                if (c == CTRL_A && callerIsSysop(b)) {
                    call.forceNetRequest = true;
                    return 0;
                }
                return c;
            }
            continue;  // dropped; look for the next one at once
        }

        // d. idle time-out
        bool watched = call.consoleMode || call.online;
        if (watched && idleLimit && tenthsLeft(b.clock, call.idleTimer) == 0) idleTimeOut(b);

        // e. block until something happens
        if (b.term.ringSeen || (lineHasChar && !call.online && !call.consoleMode)) continue;
        // Wake only when something is due: the idle time-out, or what the line asks for (rings); keys,
        // callers and signals wake the wait through their descriptors.
        int ms = watched && idleLimit ? static_cast<int>(tenthsLeft(b.clock, call.idleTimer)) * 100 : -1;
        if (b.term.pushedKey != 0) ms = 0;
        waitDevices(b, ms, true);
    }
}
