/*
 * Turns the system's time into the board's LocalTime and back, and moves a hand-set clock forward.
 * SystemClock converts a second once and reuses the result until the second changes; setTime drops
 * that cached second. ManualClock adds milliseconds and lets the C library carry them into days
 * and months.
 */
#include "platform/clock.h"

#include <sys/time.h>
#include <time.h>
#include <ctime>

namespace vlmr {

LocalTime SystemClock::now() const {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    // Within the same second only the hundredths are new: 123456789 ns gives 12.
    if (ts.tv_sec == cachedSecond_) {
        LocalTime t = cached_;
        t.hundredths = static_cast<int>(ts.tv_nsec / 10000000);
        return t;
    }
    std::tm tm{};
    localtime_r(&ts.tv_sec, &tm);
    LocalTime t;
    t.year = tm.tm_year + 1900;
    t.month = tm.tm_mon + 1;
    t.day = tm.tm_mday;
    t.hour = tm.tm_hour;
    t.minute = tm.tm_min;
    // A leap second may arrive as 60 and is held at 59.
    t.second = tm.tm_sec > 59 ? 59 : tm.tm_sec;
    t.hundredths = static_cast<int>(ts.tv_nsec / 10000000);
    t.dayOfWeek = tm.tm_wday;
    cachedSecond_ = ts.tv_sec;
    cached_ = t;
    return t;
}

void SystemClock::pause(int ms) {
    if (ms <= 0) return;
    // A signal ends the pause early (nanosleep returns EINTR): whoever waits looks at the time left
    // and at the signal, so an exit signal acts at once.
    timespec req{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    nanosleep(&req, &req);
}

bool SystemClock::setTime(const LocalTime& t) {
    std::tm tm{};
    tm.tm_year = t.year - 1900;
    tm.tm_mon = t.month - 1;
    tm.tm_mday = t.day;
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    tm.tm_sec = t.second;
    // -1 lets mktime work out whether summer time applies at that date.
    tm.tm_isdst = -1;
    time_t secs = mktime(&tm);
    if (secs == static_cast<time_t>(-1)) return false;
    timespec ts{secs, 0};
    cachedSecond_ = -1;
    return clock_settime(CLOCK_REALTIME, &ts) == 0;
}

void ManualClock::advanceMs(int64_t ms) {
    // Carry through hundredths, seconds, minutes, hours and days using the C library's calendar.
    ms += leftoverMs_;
    // With 7 ms left over and 25 added, the 32 give 3 hundredths and leave 2 ms for the next call.
    leftoverMs_ = static_cast<int>(ms % 10);
    int64_t totalHundredths = t_.hundredths + ms / 10;
    std::tm tm{};
    tm.tm_year = t_.year - 1900;
    tm.tm_mon = t_.month - 1;
    tm.tm_mday = t_.day;
    tm.tm_hour = t_.hour;
    tm.tm_min = t_.minute;
    tm.tm_sec = t_.second + static_cast<int>(totalHundredths / 100);
    t_.hundredths = static_cast<int>(totalHundredths % 100);
    // tm_sec may be past 59 here and timegm carries it: 58 plus 5 seconds is 63, second 3 of the
    // next minute. Working in UTC both ways keeps summer-time jumps out of the sum.
    time_t secs = timegm(&tm);
    std::tm out{};
    gmtime_r(&secs, &out);
    t_.year = out.tm_year + 1900;
    t_.month = out.tm_mon + 1;
    t_.day = out.tm_mday;
    t_.hour = out.tm_hour;
    t_.minute = out.tm_min;
    t_.second = out.tm_sec;
    t_.dayOfWeek = out.tm_wday;
}

SystemClock& systemClock() {
    static SystemClock clock;
    return clock;
}

}  // namespace vlmr
