// Raw byte I/O on the caller's line for the transfer protocols: waits measured in tenths against the
// board's clock, blocking in poll, and a lost carrier ending the call. Unlike the command input these
// read the bytes as they are (no network-caller detection, no key translation).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace vlmr {

struct Board;

// The next byte within `tenths`, or -1.
int lineWaitByte(Board& b, uint32_t tenths);
// Reads up to data.size() bytes within `tenths` in all; how many came.
size_t lineReadBytes(Board& b, uint32_t tenths, std::span<uint8_t> data);
void lineWriteBytes(Board& b, std::span<const uint8_t> data);
void lineWriteByte(Board& b, uint8_t c);
// Drops what has arrived so far.
void lineDrain(Board& b);
// Drops input until `tenths` pass without a byte.
void lineDrainUntilQuiet(Board& b, uint32_t tenths);
// The end of a transfer: what the caller's protocol program still sends (a last ACK, a start character
// it repeated, an over-and-out) is dropped until the line has been quiet for half a second, so that none
// of it reaches the next prompt as keys, and the program has ended before the board speaks again.
// At most five seconds.
void lineSettleAfterTransfer(Board& b);
// The same at the end of an upload taken as keys (a plain-text upload): the keys already read ahead go
// too, so that what the caller's program sends after the end of its text is not taken as commands.
void lineSettleAfterTextUpload(Board& b);

}  // namespace vlmr
