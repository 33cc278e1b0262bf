/*
 * Measures intervals against the time of day: startTimer stores the start and length, and the
 * readers work out what is left from the clock. The length has no unit of its own; tenthsLeft or
 * secondsLeft gives it one.
 */
#include "core/timer.h"

#include <algorithm>

namespace vlmr {

uint32_t tenthsOfDay(const LocalTime& t) {
    return static_cast<uint32_t>(t.hour * 36000 + t.minute * 600 + t.second * 10 + t.hundredths / 10);
}

void startTimer(const Clock& clock, TimerRecord& timer, uint16_t duration) {
    timer.duration = duration;
    timer.start = tenthsOfDay(clock.now());
}

uint32_t tenthsLeft(const Clock& clock, const TimerRecord& timer) {
    uint32_t now = tenthsOfDay(clock.now());
    // A clock below the start has passed midnight: start 863990 and now 20 give 30 tenths.
    uint32_t elapsed = now >= timer.start ? now - timer.start : now + kTenthsPerDay - timer.start;
    return elapsed >= timer.duration ? 0 : timer.duration - elapsed;
}

uint32_t secondsLeft(const Clock& clock, const TimerRecord& timer) {
    uint32_t now = tenthsOfDay(clock.now()) / 10;
    // Cut to seconds before subtracting, so tenths 109 to 110 already count as one second.
    uint32_t start = timer.start / 10;
    uint32_t elapsed = now >= start ? now - start : now + kTenthsPerDay / 10 - start;
    return elapsed >= timer.duration ? 0 : timer.duration - elapsed;
}

void delayTenths(Clock& clock, uint16_t tenths) {
    if (tenths == 0) return;
    TimerRecord timer;
    startTimer(clock, timer, tenths);
    // Sleep for what is left rather than in slices: the wait blocks and ends on time.
    while (uint32_t left = tenthsLeft(clock, timer)) clock.pause(static_cast<int>(std::min<uint32_t>(left, 10)) * 100);
}

}  // namespace vlmr
