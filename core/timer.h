// Timers measured in tenths of a second or in seconds since a start time of day.
#pragma once

#include <cstdint>

#include "platform/clock.h"

namespace vlmr {

struct TimerRecord {
    uint16_t duration = 0;  // tenths or seconds, depending on the reader
    uint32_t start = 0;     // tenths of a second since midnight
};

constexpr uint32_t kTenthsPerDay = 864000;

// The time of day in tenths of a second.
uint32_t tenthsOfDay(const LocalTime& t);

void startTimer(const Clock& clock, TimerRecord& timer, uint16_t duration);
// Tenths left before the timer runs out; 0 once it has. A clock past midnight since the start counts on.
uint32_t tenthsLeft(const Clock& clock, const TimerRecord& timer);
// The same on whole seconds.
uint32_t secondsLeft(const Clock& clock, const TimerRecord& timer);

// Waits `tenths` tenths of a second; returns at once for 0.
void delayTenths(Clock& clock, uint16_t tenths);

}  // namespace vlmr
