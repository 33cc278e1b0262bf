// The network settings block `netBlock` (128 bytes), stored after `modcfg` in the table file.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace vlmr {

constexpr uint8_t NET_ON = 0x01;            // the network is on: `nettab` is loaded and saved
constexpr uint8_t NET_LONGDISTANCE = 0x02;  // callers may mail long-distance nodes
constexpr uint8_t NET_NEWUSERPRIV = 0x08;   // new accounts get network privileges

// A poll entry's lastRun before its first check: the check takes the minute it sees, so the entry's
// first session comes one interval after the board came up.
constexpr uint16_t kPollNotYetRun = 3000;

// One entry of the poll schedule (10 bytes).
struct NetPollEntry {
    uint8_t days = 0;
    int8_t interval = 0;   // minutes since lastRun
    uint16_t lastRun = 0;  // minute of the day; 3000 = not yet run
    uint16_t windowStart = 0;
    uint16_t windowEnd = 0;  // 1440 or more runs past midnight
    uint8_t kinds = 0;
    uint8_t networkType = 0;
};

struct NetBlock {
    static constexpr size_t kSize = 128;
    static constexpr size_t kPollSlots = 6;  // the block has room for six entries

    std::array<uint8_t, kSize> raw{};

    uint8_t netFlags = 0;
    uint16_t nodeCount = 0;
    std::string netSpoolDir;  // 64
    int8_t netPollCount = 0;  // 0 or less = none
    std::array<NetPollEntry, kPollSlots> netPollTable{};

    // The entries in use: netPollCount clamped to 0..6.
    int pollEntries() const;

    static NetBlock decode(std::span<const uint8_t, kSize> bytes);
    void encode(std::span<uint8_t, kSize> bytes) const;
    std::array<uint8_t, kSize> encode() const;
};

}  // namespace vlmr
