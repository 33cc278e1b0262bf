// Reading messages out of a ring into `curMsg`.
#pragma once

#include <cstdint>

#include "core/msgcursor.h"

namespace vlmr {

struct Board;

// Parses the message at the cursor into b.call.curMsg, skipping to its start byte first. False when
// no start byte (or no end of the message) turned up within one full turn of the ring.
bool readMessage(Board& b);

// Loads into curMsg the message numbered `msgNo` whose start byte lies in `sector` of `base`, and
// returns the number of the message actually loaded: a different number (0 when none could be read)
// means the message is gone or the pointer is wrong.
uint32_t findMessage(Board& b, MsgBase base, uint16_t sector, uint32_t msgNo);

}  // namespace vlmr
