/*
 * Copies keys to an audit file through a 1024-byte buffer and tracks how long they wait there:
 * auditKey starts a timer, heldKeysDueMs reports the time left, and writeHeldKeys flushes.
 */
#include "term/auditfile.h"

#include <fmt/format.h>

#include "core/board.h"
#include "core/timer.h"

namespace vlmr {

std::string auditFileName(const Board& b) {
    if (b.cfg.comPort == kNoComPort) return "audit.con";
    return fmt::format("audit.{:03d}", b.cfg.comPort);
}

void openAuditFile(Board& b) {
    b.call.auditFile = openFile(auditFileName(b), "wb", Share::None);
    if (b.call.auditFile) setvbuf(b.call.auditFile.get(), nullptr, _IOFBF, 1024);
}

void auditKey(Board& b, uint8_t c) {
    if (!b.call.auditFile) return;
    if (c == '\r') c = '\n';
    uint8_t byte[1] = {c};
    b.call.auditFile.write(std::span<const uint8_t>(byte));
    // Only the first held key starts the timer; restarting it for each key would put off the flush
    // while typing goes on.
    if (!b.call.auditKeysHeld) {
        b.call.auditKeysHeld = true;
        startTimer(b.clock, b.call.auditTimer, kAuditFlushTenths);
    }
}

int heldKeysDueMs(const Board& b) {
    if (!b.call.auditKeysHeld) return -1;
    // Tenths become milliseconds: 5 left gives 500.
    return static_cast<int>(tenthsLeft(b.clock, b.call.auditTimer)) * 100;
}

void writeHeldKeys(Board& b) {
    if (b.call.auditFile) std::fflush(b.call.auditFile.get());
    b.call.auditKeysHeld = false;
}

}  // namespace vlmr
