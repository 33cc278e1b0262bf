#include "term/keywait.h"

#include <unistd.h>

#include <algorithm>
#include <utility>

#include "core/board.h"
#include "core/calljournal.h"
#include "core/controlchars.h"
#include "core/exitsignal.h"
#include "core/textnumbers.h"
#include "core/timer.h"
#include "platform/line.h"
#include "term/auditfile.h"
#include "term/callersettings.h"
#include "term/callerterminal.h"
#include "term/carrier.h"
#include "term/console.h"
#include "term/linewait.h"
#include "term/modem.h"
#include "term/output.h"

namespace vlmr {

namespace {

int enterConsoleMode(Board& b, uint8_t echoMode) {
    b.call.echoMode = ECHO_MODEM;
    callHook(b.hooks.showText, b, TEXT_CONSOLE_TAKEN);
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
        case CTRL_A: b.forceNetRequest = true; return 0;
        case CTRL_S:
            b.cfg.flags3 ^= CFG3_SNOOPOFF;
            call.snoopOff = (b.cfg.flags3 & CFG3_SNOOPOFF) != 0;
            consolePrintf(b, "Snoop %sabled\f", call.snoopOff ? "dis" : "en");
            return -1;
        case CTRL_P: consolePrintf(b, "\fCONSOLE mode\f"); return enterConsoleMode(b, ECHO_BOTH);
        case CTRL_L: consolePrintf(b, "\fLOCAL mode\f"); return enterConsoleMode(b, ECHO_CONSOLE);
        case CTRL_K:
            if (call.online) {
                noteCallEnd(b, CallEnd::SysopHungUp);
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

// The idle warning comes this long before the time-out (tenths), or at half the time-out when that is
// shorter, so that a caller who has only stepped away can still keep his call.
constexpr uint32_t kIdleWarningLead = 600;

uint32_t idleWarningLead(uint16_t idleTimeout) { return std::min<uint32_t>(kIdleWarningLead, idleTimeout / 2u); }

// Shown once in a wait, on a line of its own, to the caller (or at the console in a local session).
// Its lines count for no page, so it never stops for a page pause inside the wait, and a page pause
// it interrupts goes on as it was.
void idleWarning(Board& b, uint32_t tenthsLeft) {
    Call& call = b.call;
    uint8_t saved = call.outputState;
    uint8_t lines = call.lineCount;
    call.outputState = OUT_PRIORITY;
    call.lineCount = 0;
    atLineStart(b);
    outChar(b, '\a');
    uint32_t seconds = (tenthsLeft + 9) / 10;
    printOutLine(b, "Are you still there? Press a key within %d second%s, or the call ends.", seconds,
                 seconds == 1 ? "" : "s");
    call.lineCount = lines;
    call.outputState = saved;
    flushDevices(b);
}

[[noreturn]] void idleTimeOut(Board& b) {
    callHook(b.hooks.showText, b, TEXT_IDLE_TIMEOUT);
    callHook(b.hooks.writeCallLog, b, LogKind::Sleep, std::string());
    callHook(b.hooks.logout, b, LogoutMode::Quiet);
    if (!b.call.consoleMode)
        hangUp(b);
    else
        leaveConsoleMode(b);
    carrierLost(b);
}

// A network system has connected to a listener while the board is idle: its session runs on the
// connection, which is closed after it.
void answerNetListener(Board& b) {
    int at = std::exchange(b.term.netConnectionAt, -1);
    if (b.call.online || b.call.consoleMode || at >= static_cast<int>(b.netListeners.size())) return;
    std::string address;
    int fd = b.netListeners[static_cast<size_t>(at)]->accept(address);
    if (fd < 0) return;
    b.operatorMessage("Network call from " + address + "\n");
    callHook(b.hooks.netConnection, b, fd);
    close(fd);
}

// Milliseconds to the start of the next minute: the scheduler works on the minute of the day, so the
// idle wait wakes once a minute for it.
int msToNextMinute(const LocalTime& t) { return (60 - t.second) * 1000 - t.hundredths * 10; }

}  // namespace

void leaveConsoleMode(Board& b) {
    consolePrintf(b, "\fMODEM mode\f");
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
    const uint32_t warningLead = idleWarningLead(b.modcfg.idleTimeout);
    bool warned = false;

    for (;;) {
        checkExitSignal(b);
        if (heldKeysDueMs(b) == 0) writeHeldKeys(b);

        if (b.term.netConnectionAt >= 0) {
            answerNetListener(b);
            continue;
        }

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
            followReportedTerminal(b);  // a window resized during the call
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
                    b.forceNetRequest = true;
                    return 0;
                }
                return c;
            }
            continue;  // dropped; look for the next one at once
        }

        // d. idle time-out, with its warning first (not into a transfer's blocks)
        bool watched = call.consoleMode || call.online;
        if (watched && idleLimit) {
            uint32_t left = tenthsLeft(b.clock, call.idleTimer);
            if (left == 0) idleTimeOut(b);
            if (!warned && left <= warningLead && !call.inTransfer) {
                warned = true;
                idleWarning(b, left);
                // A key typed while the warning went out was kept as typed ahead: it is the answer.
                if (!b.term.typeAhead.empty()) return waitForKey(b);
            }
        }

        // e. the scheduler, then block until something happens
        callHook(b.hooks.schedulerTick, b);
        if (b.term.ringSeen || (lineHasChar && !call.online && !call.consoleMode)) continue;
        // Wake only when something is due: the idle time-out (awake for its warning first), what the line
        // asks for (rings), the held audit keys; keys, callers and signals wake the wait through their
        // descriptors.
        int ms = -1;
        if (watched && idleLimit) {
            uint32_t left = tenthsLeft(b.clock, call.idleTimer);
            uint32_t until = warned || left <= warningLead ? left : left - warningLead;
            ms = static_cast<int>(until) * 100;
        }
        if (b.hooks.schedulerTick) {
            int minute = msToNextMinute(b.clock.now());
            if (ms < 0 || minute < ms) ms = minute;
        }
        // and the keys held for the audit file
        if (int auditMs = heldKeysDueMs(b); auditMs >= 0) ms = ms < 0 ? auditMs : std::min(ms, auditMs);
        if (b.term.pushedKey != 0) ms = 0;
        waitDevices(b, ms, true);
    }
}

}  // namespace vlmr
