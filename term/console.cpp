#include "term/console.h"

#include "core/board.h"

bool localKeyWaiting(Board& b) {
    if (b.term.pushedKey != 0) return true;
    return b.console && b.console->keyWaiting();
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
    char ch = static_cast<char>(c);
    b.console->write(std::string_view(&ch, 1));
}

void echoToConsole(Board& b, uint8_t c) {
    const Call& call = b.call;
    if (call.consoleMode || (!call.snoopOff && call.echoMode == ECHO_BOTH && c != 0x07)) consolePutChar(b, c);
}

void consoleWrite(Board& b, std::string_view text) {
    std::string shown(text);
    for (char& c : shown)
        if (c == '\f') c = '\n';
    b.operatorMessage(shown);
}
