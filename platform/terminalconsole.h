// The local console: the terminal that started the board, in raw mode (no echo, no line editing, no
// signals from keys, so control-C, -P, -L, -K and -S reach the board as keys).
//
// The terminal's settings are restored by the destructor, at exit(), and on the fatal signals SIGSEGV,
// SIGABRT, SIGBUS, SIGFPE and SIGILL and (unless the program asks to handle them itself) SIGTERM, SIGHUP
// and SIGINT: the handler restores the terminal, then lets the signal take its default course. A program
// with its own handlers for the ending signals calls restoreTerminalNow() in them (it is safe there).
//
// Keys: the escape sequences of function and cursor keys give 0; ESC alone gives 27. Without a terminal
// on the input (headless) no key is ever waiting, waitFd is -1 and write goes to standard error.
#pragma once

#include "platform/console.h"

#include <string>

namespace vlmr {

class TerminalConsole final : public Console {
public:
    // `ownEndingSignals`: the program handles SIGTERM/SIGHUP/SIGINT itself (see restoreTerminalNow).
    explicit TerminalConsole(int inFd = 0, int outFd = 1, bool ownEndingSignals = false);
    ~TerminalConsole() override;
    TerminalConsole(const TerminalConsole&) = delete;
    TerminalConsole& operator=(const TerminalConsole&) = delete;

    bool headless() const { return !raw_; }
    void write(std::string_view text) override;
    bool keyWaiting() override;
    int getKey() override;
    int waitFd() const override { return raw_ ? in_ : -1; }
    bool sharesStandardError() const override;
    bool atLineStart() const override { return atLineStart_; }

private:
    bool fill(int waitMs);
    int next();

    int in_;
    int out_;
    bool raw_ = false;
    bool atLineStart_ = true;  // the last text written ended with a line feed
    std::string pending_;      // bytes read from the terminal, not yet given out as keys
};

// Puts the terminal of the live console back as it was; async-signal-safe, does nothing without one.
void restoreTerminalNow();

}  // namespace vlmr
