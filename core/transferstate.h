// The state of one file transfer of the current call: the built-in Xmodem/Ymodem sender, the protocol
// chosen by the command, the caller's hang-up answer and the path an upload goes to (files/).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vlmr {

struct TransferState {
    // 'X', 'Y', 'Z' or 0 (plain text); the sender may fall back from 'Y' to 'X'
    uint8_t protocol = 0;
    // Xmodem-1K: an Xmodem send ('X') in 1024-byte blocks, with no Ymodem header or batch end
    bool longBlocks = false;
    // -1 not asked yet, 0 no, 1 yes: hang up after the transfer
    int hangUpAnswer = -1;
    std::string uploadPath;

    // --- the block sender (files/xmodem.h)
    std::vector<uint8_t> sendBuffer;  // one block; empty outside a transfer
    size_t sendFill = 0;
    uint16_t blockSize = 128;
    uint8_t blockNumber = 1;
    bool crcMode = false;
    bool sendAborted = false;
};

}  // namespace vlmr
