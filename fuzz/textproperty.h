// The property of the text resource: a text file that loads (its check passed) formats every text
// with every argument the board may pass, without a format error, and within the formatted-text limit
// when each expansion code counts as one character (a code's value may still be longer than the
// limit allows: the board stops then with 0703h, and only then). A width such as %600s or
// %99999999999s that the check lets through breaks this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/console.h"

namespace vlmr {

struct Board;

// The console of a fuzzed board: keeps what the board tells the operator, shows nothing.
class QuietConsole final : public Console {
public:
    void write(std::string_view text) override { said += text; }
    std::string said;
};

// Loads `path` into `b` as the board does at start-up; false when the load refused the file.
bool loadTextFile(Board& b, const std::string& path);

// Formats loaded text n with each argument the board may pass it; stops the run on a fault.
void formatOneText(Board& b, int n);
// The same for every text.
void formatEveryText(Board& b);

}  // namespace vlmr
