// The local console: the sysop's keyboard (with one pushed-back key) and screen, and the echo of the
// remote session on it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <fmt/printf.h>

#include "core/exit.h"

namespace vlmr {

struct Board;

// True when a key is waiting at the local keyboard (or one has been pushed back).
bool localKeyWaiting(Board& b);
// The pushed-back key first, else the keyboard's; 0 for a key without a character code, -1 for none.
int localGetKey(Board& b);
// Shows one character on the console (nothing when the board runs headless). Characters are held
// back and written together when the board waits (flushConsole), or in chunks.
void consolePutChar(Board& b, uint8_t c);
void flushConsole(Board& b);
// flushConsole unless a ConsoleHold is in force: what a line end or the end of a text calls.
void flushConsoleUnlessHeld(Board& b);
// Holds the console copy across the lines of one long output; written when the hold ends.
struct ConsoleHold {
    explicit ConsoleHold(Board& b);
    ~ConsoleHold();
    ConsoleHold(const ConsoleHold&) = delete;
    ConsoleHold& operator=(const ConsoleHold&) = delete;
    Board& board;
};
// Shows c on the console in console mode, or while snooping on a session that both ends see (echo
// mode 2); the bell stays on the caller's side.
void echoToConsole(Board& b, uint8_t c);
// The same for a run of characters.
void echoToConsole(Board& b, std::string_view s);

// Writes an operator message to the console only (standard error when headless); a form feed shows as
// a line feed.
void consoleWrite(Board& b, std::string_view text);

template <typename... Args>
void consolePrintf(Board& b, std::string_view format, const Args&... args) {
    std::string text = fmt::sprintf(format, args...);
    if (text.size() > 255) crash(CRASH_CONSOLE_TOO_LONG);
    consoleWrite(b, text);
}

}  // namespace vlmr
