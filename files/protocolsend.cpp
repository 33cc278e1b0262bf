/*
 * Sends an open file in the order the protocol code needs: start, Ymodem header, data in short
 * blocks, finish.
 */
#include "files/protocolsend.h"

#include <array>

#include "core/board.h"
#include "files/xmodem.h"

namespace vlmr {

bool sendFileByProtocol(Board& b, File& file, const std::string& name) {
    if (!startSend(b)) return false;
    // Tested only after startSend, which may have fallen back to 'X'.
    if (b.call.transfer.protocol == 'Y') sendYmodemHeader(b, name, static_cast<uint64_t>(file.size()));
    std::array<uint8_t, kShortBlock> chunk;
    for (;;) {
        size_t n = file.read(chunk);
        if (n == 0) break;
        if (!queueSendBytes(b, std::span<const uint8_t>(chunk.data(), n))) break;
    }
    return finishSend(b);
}

}  // namespace vlmr
