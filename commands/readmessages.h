// Reading messages: the read commands, the walk through the current room's list (or the caller's
// mailbox in the Mail room), the prompt after each message with reply and forward, and the aides'
// delete, move, purge and journal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vlmr {

struct Board;

enum class ReadMode { New = 0, All = 1, Old = 2, GlobalNew = 3, Last = 4 };

// Fewest and most slots "Last few messages" reads.
constexpr int kLastFewMin = 5;

// Reads the current room in `mode`, oldest first or (reverse) newest first.
void readMessages(Board& b, ReadMode mode, bool reverse);

// Saves a message into a file the caller names (`fileName` empty: asks "Filespec: ").
void journalMessage(Board& b, const std::string& fileName, uint16_t sector, uint32_t msgNo);

// The message codes of the Read command (80..84, 95, 190..204). False for a code that is not one.
bool messageReadCommand(Board& b, int code);

}  // namespace vlmr
