// The local console: the terminal that started the board, or nothing when it runs headless.
#pragma once

#include <string_view>

namespace vlmr {

class Console {
public:
    virtual ~Console() = default;
    // Shows text on the console as it stands.
    virtual void write(std::string_view text) = 0;
    // True when a key is waiting at the keyboard.
    virtual bool keyWaiting() { return false; }
    // The next key: its character code, 0 for a key without one (function and cursor keys), -1 for none.
    virtual int getKey() { return -1; }
    // A file descriptor that becomes readable when a key arrives; -1 when there is none (headless).
    virtual int waitFd() const { return -1; }
    // True when what the console shows goes where standard error goes (the same terminal or file), and
    // the last text shown there ended a line: a line of its own written to standard error then
    // starts at the left.
    virtual bool sharesStandardError() const { return false; }
    virtual bool atLineStart() const { return true; }
};

}  // namespace vlmr
