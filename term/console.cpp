#include "term/console.h"

#include "core/board.h"

namespace vlmr {

namespace {
// The console copy is written when the board waits, or in pieces of this size.
constexpr size_t kConsoleChunk = 4096;
}  // namespace

bool localKeyWaiting(Board& b) {
    if (b.term.pushedKey != 0) return true;
    if (!b.console) return false;
    // In modem mode the keyboard gives hot keys only, seen when the board waits; in console mode the
    // sysop's keys act during output too, so the console is always asked then.
    if (!b.call.consoleMode && !b.term.consoleMayHaveKey) return false;
    bool waiting = b.console->keyWaiting();
    if (!waiting) b.term.consoleMayHaveKey = false;
    return waiting;
}

int localGetKey(Board& b) {
    if (b.term.pushedKey != 0) {
        int c = b.term.pushedKey;
        b.term.pushedKey = 0;
        return c;
    }
    return b.console ? b.console->getKey() : -1;
}

void consolePutChar(Board& b, uint8_t c) {
    if (!b.console) return;
    b.term.consoleOut += static_cast<char>(c);
    if (b.term.consoleOut.size() >= kConsoleChunk) flushConsole(b);
}

void flushConsole(Board& b) {
    if (!b.console || b.term.consoleOut.empty()) return;
    b.console->write(b.term.consoleOut);
    b.term.consoleOut.clear();
}

void flushConsoleUnlessHeld(Board& b) {
    if (b.term.consoleHeld == 0) flushConsole(b);
}

ConsoleHold::ConsoleHold(Board& b) : board(b) { ++b.term.consoleHeld; }

ConsoleHold::~ConsoleHold() {
    --board.term.consoleHeld;
    flushConsoleUnlessHeld(board);
}

void echoToConsole(Board& b, uint8_t c) {
    const Call& call = b.call;
    if (call.consoleMode || (!call.snoopOff && call.echoMode == ECHO_BOTH && c != 0x07)) consolePutChar(b, c);
}

void echoToConsole(Board& b, std::string_view s) {
    const Call& call = b.call;
    if (!b.console || (!call.consoleMode && (call.snoopOff || call.echoMode != ECHO_BOTH))) return;
    if (call.consoleMode || s.find('\x07') == std::string_view::npos) {
        b.term.consoleOut += s;
    } else {
        for (char c : s)
            if (c != 0x07) b.term.consoleOut += c;  // the bell stays on the caller's side
    }
    if (b.term.consoleOut.size() >= kConsoleChunk) flushConsole(b);
}

void consoleWrite(Board& b, std::string_view text) {
    std::string shown(text);
    for (char& c : shown)
        if (c == '\f') c = '\n';
    b.operatorMessage(shown);
}

}  // namespace vlmr
