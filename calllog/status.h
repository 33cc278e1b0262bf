// The parts of the "Status" display that come from the call log's state and the message bases. The
// command prints them through the output formatter, together with the system name, the date and time,
// the caller's time left and account.
#pragma once

#include <cstdint>
#include <string>

#include "formats/msgbaseheader.h"

namespace vlmr {

struct Board;

// "System up time [%d day%s, ]%d:%02d": since the first call-log record of this run.
std::string upTimeText(const Board& b);

struct MsgBaseStats {
    uint32_t count = 0;    // messages in the base: newest - oldest + 1
    uint32_t average = 0;  // average length in bytes
};
// Once the base has wrapped (oldest above 1) the average is over the whole ring; before, over the
// sectors in use. A base without messages has average 0.
MsgBaseStats msgBaseStats(const MsgBaseHeader& h);

// "%s messages, average length %s bytes" with the message base's figures (numbers in decimal).
std::string messagesLine(const Board& b);
// "%dk message space, %dk mail space, %d room slots, %d entry log" (k = 8 sectors).
std::string spaceLine(const Board& b);

}  // namespace vlmr
