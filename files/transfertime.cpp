#include "files/transfertime.h"

uint32_t transferEfficiency(uint16_t lineRate10, uint8_t protocol) {
    bool x = protocol == 'X';
    if (lineRate10 == 30) return x ? 97 : 100;
    if (lineRate10 == 120) return x ? 86 : 97;
    return x ? 76 : 94;
}

uint32_t protocolSeconds(uint16_t lineRate10, uint8_t protocol, uint32_t size) {
    if (lineRate10 == 0) return 0;
    uint32_t rate = lineRate10 * transferEfficiency(lineRate10, protocol) / 100;
    return rate == 0 ? 0 : size / rate;
}

uint32_t zmodemSeconds(uint16_t lineRate10, uint32_t size) {
    if (lineRate10 == 0) return 0;
    uint32_t t = size / lineRate10;
    return t + t / 20;
}
