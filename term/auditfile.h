// The capture of the caller's keystrokes: "audit.%03d" with the port number, "audit.con" without a
// port. Created at the start of every call; keys typed at a password prompt are not written.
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

}  // namespace vlmr
