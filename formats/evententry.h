// `EventEntry` (4 bytes): the short part of a timed event, kept in `eventtab` in the table file.
#pragma once

#include <cstdint>
#include <span>

#include "formats/bytes.h"

namespace vlmr {

constexpr uint8_t EVENT_NET = 0x01;
constexpr uint8_t EVENT_EXIT = 0x02;
constexpr uint8_t EVENT_EXTERNAL = 0x04;
constexpr uint8_t EVENT_CHECK = 0x08;
constexpr uint8_t EVENT_ONCE_A_MINUTE = 0x10;
constexpr uint8_t EVENT_PREEMPTIVE = 0x20;
constexpr uint8_t EVENT_STATUS_BITS = 0xC0;  // run-time status, cleared at an orderly exit

struct EventEntry {
    static constexpr size_t kSize = 4;

    uint8_t flags = 0;
    uint8_t days = 0;   // bit 0 Sunday .. bit 6 Saturday
    uint16_t time = 0;  // minute of the day

    static EventEntry decode(std::span<const uint8_t> b) {
        return EventEntry{le::get8(b, 0), le::get8(b, 1), le::get16(b, 2)};
    }
    void encode(std::span<uint8_t> b) const {
        le::put8(b, 0, flags);
        le::put8(b, 1, days);
        le::put16(b, 2, time);
    }
    bool operator==(const EventEntry&) const = default;
};

}  // namespace vlmr
