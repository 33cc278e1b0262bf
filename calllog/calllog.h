// Writing the call log: one record per event on the line, in a ring of cfg.callLogSize slots shared
// with other boards and the network program, and the count of calls in its header.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "formats/calllogrecord.h"
#include "platform/status.h"

namespace vlmr {

struct Board;

// Appends one record of `kind` (0..18). The first call since start-up also notes when the board came
// up. Does nothing more when the call log is not kept. The header is locked for the whole
// read-header, write-record, write-header sequence, so two writers never take one slot. A failed
// write: crash 0x400; a next slot outside the log, reported to the operator: crash 0x400, nothing
// written; an unknown kind: crash 0x402, nothing written.
void writeCallLog(Board& b, int kind, std::string_view text);
inline void writeCallLog(Board& b, LogKind kind, std::string_view text = {}) {
    writeCallLog(b, static_cast<int>(kind), text);
}

// At start-up, when the call log is kept: checks that the file is the size cfg.callLogSize gives and
// reads the caller count into b.callerNumber. A short file or one of another size is reported to the
// operator: crash 3.
void readCallerNumber(Board& b);

// A new call: under the header lock, the count in the file goes up by one and b.callerNumber takes
// it. A failed write: crash 4.
void countCaller(Board& b);

// Ok when a call log of `fileSize` bytes fits `size` records with its next slot among them; otherwise
// what is wrong, in words for the operator.
Status validateCallLog(int64_t fileSize, uint16_t size, uint16_t nextSlot);

// Whether the open call log fits cfg.callLogSize (when the call log is kept); for the start-up check.
Status checkCallLog(const Board& b);

// Creates an empty call log of `size` records at `path` (for the configuration tool).
Status createCallLog(const std::string& path, uint16_t size);

}  // namespace vlmr
