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
constexpr uint8_t EVENT_WARNED = 0x40;   // run-time: the caller on the line has had the warning
constexpr uint8_t EVENT_PENDING = 0x80;  // run-time: due while the line was busy, runs once it is free
constexpr uint8_t EVENT_STATUS_BITS = EVENT_WARNED | EVENT_PENDING;  // cleared at an orderly exit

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

// Clears the run-time `marks` (EVENT_WARNED, EVENT_PENDING) of every event of the table.
inline void clearEventMarks(std::span<EventEntry> events, uint8_t marks) {
    for (EventEntry& e : events) e.flags &= static_cast<uint8_t>(~marks);
}

}  // namespace vlmr
