// The modem on the caller's line (b.line): reset, rings and caller id, answering, the line speed, the
// start and end of a call, carrier, and the character and block I/O the rest of the board uses.
// Without a line (port 0xFF) every operation does nothing and nobody is ever on line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vlmr {

struct Board;

// Line speeds divided by ten, index 0 to 11 (300 to 38400 bps).
constexpr int kSpeedCount = 12;
constexpr uint16_t kSpeedRate10[kSpeedCount] = {30, 120, 240, 480, 720, 960, 1200, 1440, 1680, 1920, 2880, 3840};
// The call-log text of speed index `index`: the speed-table entry ("30" .. "3840") for 0 to 11, the
// index itself in digits from 12 on.
std::string speedText(int index);

// True when the line exists and initialises (port -1: always true). Lowers DTR and gives the line
// back afterwards.
bool fossilPresent(Board& b, int port);
// Sets the line to rate10 × 10 bps, 8N1, with RTS/CTS flow control.
void setLineRate(Board& b, uint16_t rate10);
// Drops any caller, sets the top rate and sends the init strings; crash 6 when carrier stays up.
void resetModem(Board& b);
// Called while nobody is on line: reads one character of the modem's ring and caller-id texts (or
// looks at the ring indicator). True when enough rings have been counted to answer.
bool ringCheck(Board& b);
// Answers the phone; the call starts when carrier comes and the speed is found, else the modem is reset.
void answerCall(Board& b);
// The speed index from the modem's result text, or -1 (a fax call is handled here and gives -1).
int readResultCode(Board& b);
// Learns the caller's speed from the result text or by hunting; logs the connect record.
bool detectSpeed(Board& b);
// The call begins: capture file, online, caller count, banner, and the forced login when configured.
void startCall(Board& b);
bool haveCarrier(Board& b);
void hangUp(Board& b);

bool modemCharWaiting(Board& b);
// The same look, which also tells whether carrier was up then (one look where output asks both).
bool modemCharWaiting(Board& b, bool& carrier);
// The next character from the line, or -1. A caller who sends BEL CR "E" is a network node: the
// network program answers him and the call ends (carrierLost). From a caller whose terminal takes UTF-8
// (callerUsesUtf8), a character is the board's byte for it (term: platform/cp437.h), -1 until it is
// complete; this and the two below are the one place the translation happens.
int modemGetChar(Board& b);
// Sends c, waiting while the line's buffer is full; carrier is tested every 128 characters. To a UTF-8
// terminal during a call, a byte from 0x80 goes out as its character's UTF-8.
void modemPutChar(Board& b, uint8_t c);
// The same for a run of characters (a word of formatted output), handed to the line at once.
void modemPutChars(Board& b, std::span<const uint8_t> data);
// A modem command: each character followed by the modem's character pacing.
void modemSendString(Board& b, std::string_view s);
void modemPurgeOutput(Board& b);
// The next character within `seconds`, or -1 (for the transfer protocols).
int waitModemChar(Board& b, int seconds);
void modemWriteBlock(Board& b, std::span<const uint8_t> data);

}  // namespace vlmr
