// The output formatter: every character for the caller passes through here. It wraps words at the
// caller's width, keeps the column, indents after line breaks, sends the caller's nulls and linefeeds,
// pauses at the end of each page and lets the caller pause, skip or stop long output.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <fmt/printf.h>

#include "core/exit.h"

namespace vlmr {

struct Board;

constexpr size_t kMaxFormatted = 255;
// Shown as a blank, never broken at (a blank inside a name).
constexpr char kNonBreakingBlank = '\xFF';
// Keys kept while output runs; more are dropped.
constexpr size_t kTypeAheadLimit = 256;

// The single character sink: console echo, then the modem or the transfer block.
void outChar(Board& b, uint8_t c);
// Ends the line: carriage return, nulls, line feed, page pause, indentation.
void endLine(Board& b);
// endLine unless the column is already at the margin.
void atLineStart(Board& b);
// One word with wrapping; stored line feeds flow, a line feed before a blank starts a paragraph.
void putWord(Board& b, std::string_view word);
// The whole words at the start of `s` that putWord would show as they stand, one after the other on
// the current line, shown at once; the characters taken (0 when the first word is not such a word,
// or the output goes to a file or is not being sent).
size_t putWordsThatFit(Board& b, std::string_view s);
// A string word by word; stops early when the caller asks for the next item or to stop.
void putText(Board& b, std::string_view s);
// putText for the next piece of one long text (the next line of a help file), right after the piece
// before: that ended with a look for keys, so its first word needs none of its own.
void putMoreText(Board& b, std::string_view s);
void putLine(Board& b, std::string_view s);

// Reads a key the caller (or the console in console mode) has typed during output and acts on it.
// True when the output is to be abandoned. Ends the call when carrier is gone.
bool checkForInterrupt(Board& b);
bool handleOutputKey(Board& b, int c);

// The time-left line; ends the call when the time is used up.
void showTimeLeft(Board& b, bool always);
// The status lines and the room prompt shown before each command.
void roomPrompt(Board& b);

template <typename... Args>
void printOut(Board& b, std::string_view format, const Args&... args) {
    std::string text = fmt::sprintf(format, args...);
    if (text.size() > kMaxFormatted) crash(CRASH_PRINTOUT_TOO_LONG);
    putText(b, text);
}

template <typename... Args>
void printOutLine(Board& b, std::string_view format, const Args&... args) {
    std::string text = fmt::sprintf(format, args...);
    if (text.size() > kMaxFormatted) crash(CRASH_PRINTOUTLINE_TOO_LONG);
    putLine(b, text);
}

}  // namespace vlmr
