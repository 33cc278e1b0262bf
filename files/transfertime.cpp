/*
 * Estimates download times in whole seconds from characters a second, using integer arithmetic
 * that rounds down.
 */
#include "files/transfertime.h"

#include "core/board.h"
#include "platform/line.h"

namespace vlmr {

uint32_t pricedRate10(const Board& b) {
    if (b.call.lineRate10 == 0) return 0;
    uint32_t carried = b.line ? b.line->transferRate() : 0;
    return carried != 0 ? carried / 10 : b.call.lineRate10;
}

uint32_t transferEfficiency(uint32_t rate10, uint8_t protocol) {
    bool x = protocol == 'X';
    if (rate10 == 30) return x ? 97 : 100;
    if (rate10 == 120) return x ? 86 : 97;
    return x ? 76 : 94;
}

uint64_t protocolSeconds(uint32_t rate10, uint8_t protocol, uint64_t size) {
    // At 120 characters a second Xmodem gets 120 * 86 / 100 = 103, so 10300 bytes take 100
    // seconds.
    uint64_t rate = uint64_t{rate10} * transferEfficiency(rate10, protocol) / 100;
    return rate == 0 ? 0 : size / rate;
}

uint64_t zmodemSeconds(uint32_t rate10, uint64_t size) {
    if (rate10 == 0) return 0;
    uint64_t t = size / rate10;
    // The twentieth is added overhead: 12000 bytes at 120 give 100 + 5 = 105 seconds.
    return t + t / 20;
}

}  // namespace vlmr
