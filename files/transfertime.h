// The transfer-time estimate compared with the caller's time left: the share of the line's character
// rate each protocol achieves (TRANSFER_EFFICIENCY), and the Zmodem batch rule.
#pragma once

#include <cstdint>

// Percent of lineRate10 (the line speed divided by ten) that Xmodem ('X') or Ymodem ('Y') achieves.
uint32_t transferEfficiency(uint16_t lineRate10, uint8_t protocol);
// Seconds for `size` bytes by Xmodem or Ymodem; 0 without a line speed.
uint32_t protocolSeconds(uint16_t lineRate10, uint8_t protocol, uint32_t size);
// Seconds that one file of `size` bytes adds to a Zmodem download: t + t / 20 with t = size / rate.
uint32_t zmodemSeconds(uint16_t lineRate10, uint32_t size);
