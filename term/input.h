// Reading what the caller types: single keys with the right echo, edited lines, prompted strings
// (star echo for passwords), numbers within bounds and Yes/No(/Quit) answers; and the number and date
// formats of prompts and messages.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/printf.h>

#include "core/call.h"
#include "core/exit.h"

namespace vlmr {

struct Board;

// editLine options
constexpr int EDIT_KEEP = 1;   // start from the buffer's text, and "?" ends the line
constexpr int EDIT_ABORT = 2;  // control-C aborts (-3); non-experts are told so
constexpr int EDIT_ECHO = 4;   // ordinary echo; without it the answer shows as stars

constexpr int KEY_ABORTED = -3;

// The translation of a received byte: CR becomes LF (the end-of-line key), DEL becomes backspace,
// the editing and control keys the board uses pass, every other control byte (and LF, FFh) gives 0.
uint8_t translateKey(int c);
// The next key, translated and, with `echo`, echoed according to echoMode. Keys are captured into the
// audit file except at password prompts.
int getKey(Board& b, bool echo);
// The echo of one accepted key according to echoMode.
void echoKey(Board& b, uint8_t c);
// Backs the cursor up one column (not left of the margin) and erases the character there.
void eraseChar(Board& b);

// Reads at most size - 1 characters into `buffer` (its current text counts as typed). 0 when the line
// ended; -1 for two backspaces on an empty line; -2 for control-C.
int getLine(Board& b, std::string& buffer, size_t size, bool helpable);

// Sets the call's echo mode for a scope (a password: ECHO_STARS) and puts the old one back at its end,
// also when the call ends inside it.
class EchoModeGuard {
public:
    EchoModeGuard(Call& call, uint8_t mode) : call_(call), saved_(call.echoMode) { call.echoMode = mode; }
    ~EchoModeGuard() { call_.echoMode = saved_; }
    EchoModeGuard(const EchoModeGuard&) = delete;
    EchoModeGuard& operator=(const EchoModeGuard&) = delete;

private:
    Call& call_;
    uint8_t saved_;
};
// The prompt and the answer; 0, or -3 when aborted (EDIT_ABORT).
int editLine(Board& b, std::string_view prompt, std::string& buffer, size_t size, int options);
// 1, or -3 when aborted; the answer is tidied with normalizeSpaces.
int askString(Board& b, std::string_view prompt, std::string& buffer, size_t size, bool echo);
// A number from min to max, or -3 for an abort or an empty answer; with `usual`, an empty answer
// (Enter alone) takes that number.
long askNumber(Board& b, std::string_view prompt, long min, long max, std::optional<long> usual = std::nullopt);
// 1 for a directory given (created on request), 0 for an empty answer, -3 when aborted.
int getDirectory(Board& b, std::string_view prompt, std::string& buffer, size_t size);

// 1 Yes, 0 No, -1 Quit (only with allowQuit) for the question `question` (without its question mark).
int askYesNoText(Board& b, bool allowQuit, std::string_view question);

template <typename... Args>
int askYesNo(Board& b, bool allowQuit, std::string_view format, const Args&... args) {
    std::string question = fmt::sprintf(format, args...);
    if (question.size() > 255) crash(CRASH_PRINTOUT_TOO_LONG);
    return askYesNoText(b, allowQuit, question);
}

// The unsigned value with commas between groups of three digits (1234567 gives "1,234,567").
std::string formatNumber(uint32_t value);
// The current date and time as "day-Mon-yy h:mm" (two digits of the year).
std::string dateTimeString(Board& b);

}  // namespace vlmr
