#include "term/modem.h"

#include <fmt/format.h>

#include <algorithm>

#include "core/board.h"
#include "core/calljournal.h"
#include "core/exit.h"
#include "core/stringutil.h"
#include "core/textnumbers.h"
#include "core/timer.h"
#include "platform/cp437.h"
#include "platform/line.h"
#include "term/auditfile.h"
#include "term/callersettings.h"
#include "term/carrier.h"
#include "term/console.h"
#include "term/linewait.h"

namespace vlmr {

namespace {

constexpr int kResetAttempts = 15;
constexpr uint8_t XOFF = 0x13;
constexpr size_t kResultLineMax = 45;
constexpr size_t kCallerIdMax = 19;
constexpr int kForcedLoginTries = 10;
constexpr uint32_t kRingGapSeconds = 10;
// A transmitter that never empties (flow control held off for good) must not keep the hang-up waiting
// forever.
constexpr uint16_t kDrainLimitTenths = 600;
// On the way out after an exit signal, which must act at once, a caller who reads nothing gets this long.
constexpr uint16_t kExitDrainLimitTenths = 3;
// How often a hang-up looks whether the line has sent everything: no descriptor says so.
constexpr int kDrainLookMs = 10;

// How long a wait for room in the line lasts before it looks again; the line wakes it sooner when room
// comes, and says so through nextTimeoutMs when it cannot.
constexpr int kRoomWaitMs = 1000;

// The caller's terminal takes UTF-8: the board's 8-bit characters go out as UTF-8 and come back from it.
// Never for modem commands (no call) nor for file transfers, whose bytes take their own paths
// (modemWriteBlock, the line's block reads) as they stand.
bool translatesUtf8(const Board& b) { return b.call.online && !b.call.inTransfer && callerUsesUtf8(b); }

// Hands bytes to the line as they stand, waiting while it has no room; carrier is tested every 128.
void putBytes(Board& b, std::span<const uint8_t> data);

uint32_t secondOfDay(const Board& b) { return tenthsOfDay(b.clock.now()) / 10; }

// The settle times of a real modem (before the first look at the line, around the answer and the
// result text, after a hang-up); a line whose modem acts at once skips them.
void settle(Board& b, uint16_t tenths) {
    if (b.line && !b.line->modemSettles()) return;
    lineDelay(b, tenths);
}

LineStatus lineStatus(Board& b) { return b.line ? b.line->status() : LineStatus{}; }

// Waits up to `tenths` while `keepWaiting` holds, serving the line and looking again at least every
// `sliceMs`; the wait blocks in poll.
template <typename Pred>
void waitWhile(Board& b, uint32_t tenths, Pred keepWaiting, int sliceMs = 100) {
    TimerRecord t;
    startTimer(b.clock, t, static_cast<uint16_t>(tenths));
    while (keepWaiting()) {
        uint32_t left = tenthsLeft(b.clock, t);
        if (left == 0) return;
        waitDevices(b, std::min(static_cast<int>(std::min<uint32_t>(left, 1)) * 100, sliceMs), false);
    }
}

bool waitSpeedKey(Board& b) {
    modemPurgeOutput(b);
    int key = -1;
    waitWhile(b, 60, [&] {
        if (!haveCarrier(b)) return false;
        if (modemCharWaiting(b)) {
            key = b.line->receive();
            return false;
        }
        return true;
    });
    return key == '\r' || key == ' ';
}

}  // namespace

std::string speedText(int index) {
    if (index >= 0 && index < kSpeedCount) return std::to_string(kSpeedRate10[index]);
    return fmt::format("{}", index);
}

bool fossilPresent(Board& b, int port) {
    if (port == -1) return true;
    if (!b.line || !b.line->init()) return false;
    b.line->setDtr(false);
    b.line->deinit();
    return true;
}

void setLineRate(Board& b, uint16_t rate10) {
    if (!b.line) return;
    b.line->init();
    // The line sets 8N1 and RTS/CTS itself; rates a UART divisor would give on a PC are taken as they are.
    b.line->setRate(static_cast<uint32_t>(rate10) * 10);
}

void resetModem(Board& b) {
    b.call.online = false;
    if (!b.line) return;
    b.line->init();
    bool dropped = false;
    for (int attempt = 0; attempt < kResetAttempts && !dropped; ++attempt) {
        b.line->setDtr(false);
        waitWhile(b, 10, [&] { return lineStatus(b).carrier; });
        dropped = !lineStatus(b).carrier;
        settle(b, 5);
        setLineRate(b, b.modcfg.portRate10);
        b.line->setDtr(true);  // a driver's line setup raises DTR again
        settle(b, 5);
    }
    if (!dropped) crash(CRASH_CARRIER_STUCK);
    // Nothing of the call before reaches the next: what its caller typed ahead goes with it (the line
    // drops what it had not delivered when DTR fell).
    b.term.typeAhead.clear();
    b.term.typeAheadWhole = false;
    b.term.recvWindow = {};
    if (!b.modcfg.initString1.empty()) {
        modemSendString(b, b.modcfg.initString1);
        settle(b, b.modcfg.initDelay1);
    }
    if (!b.modcfg.initString2.empty()) {
        modemSendString(b, b.modcfg.initString2);
        settle(b, b.modcfg.initDelay2);
    }
    modemPurgeOutput(b);
}

bool ringCheck(Board& b) {
    if (!b.line) return false;
    const ModCfgRecord& m = b.modcfg;
    TermState& t = b.term;
    if (m.ringString.empty()) return lineStatus(b).ring;
    if (!modemCharWaiting(b)) return false;

    if (t.ringPos >= m.ringString.size()) t.ringPos = 0;
    if (t.callerIdPos >= m.callerIdPrefix.size()) t.callerIdPos = 0;
    if (t.lastRingTime == 0) t.lastRingTime = secondOfDay(b) + 1;

    int c = b.line->receive();
    if (c < 0) return false;

    if (!m.callerIdPrefix.empty() && c == static_cast<uint8_t>(m.callerIdPrefix[t.callerIdPos])) {
        if (++t.callerIdPos == m.callerIdPrefix.size()) {
            settle(b, 5);
            std::string id;
            while (modemCharWaiting(b)) {
                int d = b.line->receive();
                if (d < 0) break;
                if (d != '\r' && d != '\n' && id.size() < kCallerIdMax) id += static_cast<char>(d);
            }
            b.call.callerIdText = id;
            callHook(b.hooks.writeCallLog, b, LogKind::CallerId, id);
            t.ringCount = m.ringsToAnswer;
        }
    } else {
        t.callerIdPos = 0;
    }

    if (c == static_cast<uint8_t>(m.ringString[t.ringPos])) {
        if (++t.ringPos == m.ringString.size()) {
            uint32_t nowSec = secondOfDay(b) + 1;
            uint32_t gap = (nowSec + 86400 - t.lastRingTime) % 86400;
            if (gap > kRingGapSeconds) t.ringCount = 0;
            ++t.ringCount;
            if (t.ringCount >= m.ringsToAnswer) {
                // The call is answered: the next one counts its rings from the first, however soon it
                // comes (the 8-bit count would otherwise run on from call to call and wrap to 0).
                t.ringCount = 0;
                return true;
            }
            t.ringPos = 0;
            t.lastRingTime = nowSec;
        }
    } else {
        t.ringPos = 0;
    }
    return false;
}

void answerCall(Board& b) {
    if (!b.line) return;
    settle(b, 5);
    modemPurgeOutput(b);
    if (!b.modcfg.answerString.empty()) modemSendString(b, b.modcfg.answerString);
    waitWhile(b, static_cast<uint32_t>(b.modcfg.answerTimeout) * 10, [&] { return !lineStatus(b).carrier; });
    if (lineStatus(b).carrier && detectSpeed(b))
        startCall(b);
    else
        resetModem(b);
}

int readResultCode(Board& b) {
    settle(b, 10);
    if (!modemCharWaiting(b)) return -1;
    std::string line;
    while (modemCharWaiting(b)) {
        int c = b.line->receive();
        if (c < 0) break;
        if (c == '\r') {
            if (line.empty()) continue;
            const ModCfgRecord& m = b.modcfg;
            if (!m.faxResultString.empty() && equalsIgnoreCase(line, m.faxResultString)) {
                modemPutChar(b, XOFF);
                callHook(b.hooks.writeCallLog, b, LogKind::Fax, std::string());
                callHook(b.hooks.writeCallLog, b, LogKind::Hung, std::string());
                return -1;
            }
            for (const ResultCodeEntry& e : m.resultCodes) {
                if (!e.text.empty() && equalsIgnoreCase(line, e.text)) {
                    b.call.lineRate10 = e.rate10;
                    return e.speedIndex;
                }
            }
            line.clear();
        } else if (c >= 0x20 && line.size() < kResultLineMax) {
            line += static_cast<char>(c);
        }
    }
    return -1;
}

bool detectSpeed(Board& b) {
    int index = -1;
    bool found = false;
    if (b.cfg.flags2 & CFG2_SPEEDFROMRESULT) {
        index = readResultCode(b);
        if (index != -1) {
            setLineRate(b, b.call.lineRate10);
            found = true;
        }
    }
    if (!found) {
        int top = -1;
        for (int i = 0; i < kSpeedCount; ++i)
            if (kSpeedRate10[i] <= b.modcfg.portRate10) top = i;
        if (top < 0) crash(CRASH_NO_SPEED);
        index = top;
        TimerRecord hunt;
        startTimer(b.clock, hunt, 60);
        while (!found && haveCarrier(b) && tenthsLeft(b.clock, hunt) > 0) {
            b.call.lineRate10 = kSpeedRate10[index];
            setLineRate(b, b.call.lineRate10);
            if (waitSpeedKey(b)) {
                found = true;
            } else if (!modemCharWaiting(b)) {
                if (--index < 0) index = top;
                lineDelay(b, 1);
            }
        }
    }
    if (found) {
        callHook(b.hooks.writeCallLog, b, LogKind::Carrier, speedText(index));
        settle(b, b.modcfg.connectSettleDelay);
    }
    return found;
}

void startCall(Board& b) {
    journalCallStart(b);
    openAuditFile(b);
    b.call.online = true;
    if (b.cfg.flags & CFG_CALLLOG) {
        if (b.hooks.countCaller && !b.hooks.countCaller(b)) crash(CRASH_CALLER_WRITE);
    }
    settle(b, 10);
    modemPurgeOutput(b);
    {
        ConsoleHold hold(b);  // the console copy of the banner in one piece, not a write a line
        callHook(b.hooks.showBanner, b);
    }
    if (b.cfg.flags2 & CFG2_MUSTLOGIN) {
        callHook(b.hooks.showText, b, TEXT_LOGIN_FIRST);
        for (int i = 0; i < kForcedLoginTries && !b.call.loggedIn; ++i) {
            if (i > 0) modemPurgeOutput(b);
            callHook(b.hooks.loginCommand, b);
        }
        if (!b.call.loggedIn) {
            hangUp(b);
            carrierLost(b);
        }
    }
}

bool haveCarrier(Board& b) {
    if (!b.line) return false;
    if (lineStatus(b).carrier) return true;
    if (!b.call.online) return false;
    settle(b, 5);  // a real modem's carrier may flicker; a virtual one's is gone for good
    return lineStatus(b).carrier;
}

void hangUp(Board& b) {
    if (b.line) {
        waitWhile(
            b, b.signalledExit ? kExitDrainLimitTenths : kDrainLimitTenths,
            [&] { return lineStatus(b).carrier && !b.line->allSent(); }, kDrainLookMs);
        settle(b, 10);
        b.line->setDtr(false);
    }
    b.call.callLimit = 0;
    b.call.callerIdText.clear();
}

bool modemCharWaiting(Board& b) { return lineStatus(b).charWaiting; }

bool modemCharWaiting(Board& b, bool& carrier) {
    LineStatus s = lineStatus(b);
    carrier = s.carrier;
    return s.charWaiting;
}

int modemGetChar(Board& b) {
    if (!b.line) return -1;
    int c = b.line->receive();
    if (c < 0) return c;
    auto& w = b.term.recvWindow;
    w[0] = w[1];
    w[1] = w[2];
    w[2] = static_cast<uint8_t>(c);
    // BEL CR "E": a network system announces itself. Only a board with the network on takes it so, only
    // from a caller whose keys the board reads (not in console mode), and never inside a transfer's data,
    // where any three bytes may come.
    const bool signalled = w[0] == 0x07 && w[1] == 0x0D && w[2] == 'E';
    if (signalled && (b.netBlock.netFlags & NET_ON) && b.call.online && !b.call.consoleMode && !b.call.inTransfer) {
        w = {};
        callHook(b.hooks.netCallerOnLine, b);
        carrierLost(b);
    }
    // A UTF-8 terminal's characters become the board's bytes; -1 until a character is complete.
    if (translatesUtf8(b)) return b.call.utf8In.take(static_cast<uint8_t>(c));
    return c;
}

void modemPutChar(Board& b, uint8_t c) {
    if (!b.line) return;
    if (c >= 0x80 && translatesUtf8(b)) {
        std::string utf8;
        appendUtf8(utf8, c);
        putBytes(b, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size()));
        return;
    }
    if (++b.term.sentSinceCarrierTest > 128) {
        b.term.sentSinceCarrierTest = 0;
        if (b.call.online && !haveCarrier(b)) carrierLost(b);
    }
    while (!b.line->transmit(c)) {
        if (b.call.online && !haveCarrier(b)) carrierLost(b);
        if (!b.call.online && !lineStatus(b).carrier) {
            // nobody to send to: a modem command the line cannot take now is dropped
            if (!b.line->transmit(c)) return;
            break;
        }
        waitDevices(b, kRoomWaitMs, false);
    }
}

void modemPutChars(Board& b, std::span<const uint8_t> data) {
    if (!b.line) return;
    if (!translatesUtf8(b) || std::none_of(data.begin(), data.end(), [](uint8_t c) { return c >= 0x80; })) {
        putBytes(b, data);
        return;
    }
    std::string utf8;
    utf8.reserve(data.size() * kMaxUtf8PerByte);
    for (uint8_t c : data) appendUtf8(utf8, c);
    putBytes(b, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size()));
}

namespace {

void putBytes(Board& b, std::span<const uint8_t> data) {
    b.term.sentSinceCarrierTest = static_cast<uint16_t>(b.term.sentSinceCarrierTest + data.size());
    if (b.term.sentSinceCarrierTest > 128) {
        b.term.sentSinceCarrierTest = 0;
        if (b.call.online && !haveCarrier(b)) carrierLost(b);
    }
    while (!data.empty()) {
        data = data.subspan(b.line->transmitSome(data));
        if (data.empty()) break;
        if (b.call.online && !haveCarrier(b)) carrierLost(b);
        if (!b.call.online && !lineStatus(b).carrier) {
            data = data.subspan(b.line->transmitSome(data));  // nobody to send to: what is left is dropped
            break;
        }
        waitDevices(b, kRoomWaitMs, false);
    }
}

}  // namespace

void modemSendString(Board& b, std::string_view s) {
    for (char c : s) {
        modemPutChar(b, static_cast<uint8_t>(c));
        settle(b, b.modcfg.charPacing);
    }
}

void modemPurgeOutput(Board& b) {
    if (b.line) b.line->purgeOutput();
}

int waitModemChar(Board& b, int seconds) {
    if (!b.line) return -1;
    int c = -1;
    waitWhile(b, static_cast<uint32_t>(seconds) * 10, [&] {
        if (modemCharWaiting(b)) {
            c = modemGetChar(b);
            if (c >= 0) return false;
        }
        if (b.call.online && !haveCarrier(b)) carrierLost(b);
        return true;
    });
    return c;
}

void modemWriteBlock(Board& b, std::span<const uint8_t> data) {
    if (!b.line) return;
    while (!data.empty()) {
        size_t n = b.line->writeBlock(data);
        data = data.subspan(n);
        if (data.empty()) break;
        if (b.call.online && !haveCarrier(b)) carrierLost(b);
        if (n == 0) waitDevices(b, kRoomWaitMs, false);
    }
}

}  // namespace vlmr
