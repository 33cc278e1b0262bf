// `LogTabEntry` (5 bytes): one entry of the recency table `logtab`, kept in the table file.
#pragma once

#include <cstdint>
#include <span>

#include "formats/bytes.h"

namespace vlmr {

constexpr uint8_t LT_INUSE = 0x01;       // live account
constexpr uint8_t LT_REGISTERED = 0x02;  // the account has registered
constexpr uint8_t LT_KEEP = 0x04;        // permanent, aide or sysop

struct LogTabEntry {
    static constexpr size_t kSize = 5;

    uint16_t logSlot = 0;  // record number in the user log
    uint8_t ltFlags = 0;
    uint16_t lastCallDay = 0;  // packed day of the last logout

    static LogTabEntry decode(std::span<const uint8_t> b) {
        return LogTabEntry{le::get16(b, 0), le::get8(b, 2), le::get16(b, 3)};
    }
    void encode(std::span<uint8_t> b) const {
        le::put16(b, 0, logSlot);
        le::put8(b, 2, ltFlags);
        le::put16(b, 3, lastCallDay);
    }
    bool operator==(const LogTabEntry&) const = default;
};

}  // namespace vlmr
