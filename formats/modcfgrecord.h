// The modem configuration record `modcfg` (1493 bytes), stored byte for byte in the table file.
// Times are in tenths of a second unless said otherwise.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace vlmr {

struct ResultCodeEntry {
    std::string text;     // 40: what the modem says
    uint16_t rate10 = 0;  // line rate divided by 10
    uint16_t speedIndex = 0;
};

struct ModCfgRecord {
    static constexpr size_t kSize = 1493;
    static constexpr size_t kResultCodes = 24;

    std::array<uint8_t, kSize> raw{};

    std::string initString1;          // 42
    std::string initString2;          // 42
    std::string ringString;           // 16; empty = watch the ring indicator
    std::string answerString;         // 16
    std::string offHookString;        // 8
    std::string onHookString;         // 8
    std::string zmodemSendFormat;     // 64
    std::string zmodemReceiveFormat;  // 64
    std::string zmodemBatchFormat;    // 64
    std::string faxResultString;      // 42
    std::string callerIdPrefix;       // 60
    std::array<ResultCodeEntry, kResultCodes> resultCodes{};
    uint16_t portRate10 = 0;
    uint8_t ringsToAnswer = 0;
    uint8_t initDelay1 = 0;
    uint8_t connectSettleDelay = 0;
    // The wait between a caller's yes to "Ready for ..." and the start of a transfer, so that he can
    // start his own program. A byte of the record's reserved space: 0 (what a file made without the
    // setting holds) is the usual 5 seconds, kNoReadyWait none, anything else that many tenths.
    uint8_t readyWait = 0;
    uint8_t initDelay2 = 0;
    uint8_t charPacing = 0;
    uint8_t answerTimeout = 0;  // seconds
    uint16_t idleTimeout = 0;   // tenths

    static constexpr uint8_t kNoReadyWait = 0xFF;
    static constexpr uint16_t kUsualReadyWaitTenths = 50;
    uint16_t readyWaitTenths() const;
    // The byte that stores a wait of `tenths` (0 to 254).
    static uint8_t readyWaitByte(uint16_t tenths);

    static ModCfgRecord decode(std::span<const uint8_t, kSize> bytes);
    void encode(std::span<uint8_t, kSize> bytes) const;
    std::array<uint8_t, kSize> encode() const;
};

}  // namespace vlmr
