// The transfer-time estimate compared with the caller's time left: the rate a line is priced at, the
// share of it each protocol achieves (TRANSFER_EFFICIENCY), and the Zmodem batch rule.
#pragma once

#include <cstdint>

namespace vlmr {

struct Board;

// The characters a second a download on the current call is priced at: 0 without a line speed (no
// estimate); the reported line speed divided by ten, except on a line that carries more than the
// speed it reports (the telnet line), which is priced at what it carries.
uint32_t pricedRate10(const Board& b);

// Percent of the character rate that Xmodem ('X') or Ymodem ('Y') achieves.
uint32_t transferEfficiency(uint32_t rate10, uint8_t protocol);
// Seconds for `size` bytes by Xmodem or Ymodem; 0 without a rate.
uint64_t protocolSeconds(uint32_t rate10, uint8_t protocol, uint64_t size);
// Seconds that one file of `size` bytes adds to a Zmodem download: t + t / 20 with t = size / rate.
uint64_t zmodemSeconds(uint32_t rate10, uint64_t size);

}  // namespace vlmr
