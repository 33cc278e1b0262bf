// The capture of the caller's keystrokes: "audit.%03d" with the port number, "audit.con" without a
// port. Created at the start of every call; keys typed at a password prompt are not written.
// Keys collect in the file's buffer rather than costing a write each: they go to the file once the
// first of them has waited kAuditFlushTenths (the key wait wakes for that), when the call ends (the
// file is closed) and first thing on the way out of the program (the exit path), so that a board
// that ends, however it ends, loses at most the last two seconds of keys.
#pragma once

#include <cstdint>
#include <string>

namespace vlmr {

struct Board;

std::string auditFileName(const Board& b);
// Creates the capture file as b.call.auditFile; when it cannot be created, keys are not captured.
void openAuditFile(Board& b);
// Writes one key (carriage return as line feed) when the capture file is open.
void auditKey(Board& b, uint8_t c);

constexpr uint16_t kAuditFlushTenths = 20;
// Milliseconds until the keys held in the buffer are due to go to the file (0: now); -1 when none are.
int heldKeysDueMs(const Board& b);
// Writes the held keys to the file.
void writeHeldKeys(Board& b);

}  // namespace vlmr
