// The time of day as the board sees it: local time, read through a clock that tests can set.
#pragma once

#include <cstdint>

namespace vlmr {

struct LocalTime {
    int year = 2000;  // full year, e.g. 2026
    int month = 1;    // 1..12
    int day = 1;      // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int hundredths = 0;  // 0..99
    int dayOfWeek = 6;   // 0 = Sunday
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual LocalTime now() const = 0;
    // Blocks the process for about `ms` milliseconds (the board's time slice while it waits); a signal
    // may end it sooner.
    virtual void pause(int ms) = 0;
    // Sets the system time; false when the process may not (the caller reports the refusal).
    virtual bool setTime(const LocalTime& t) = 0;
};

// The machine's own clock, in the local time zone.
class SystemClock final : public Clock {
public:
    LocalTime now() const override;
    void pause(int ms) override;
    bool setTime(const LocalTime& t) override;

private:
    // The local time of the last second asked for: the board asks many times a second (timers, the
    // output's look for keys), and turning seconds into local time is the dear part.
    mutable int64_t cachedSecond_ = -1;
    mutable LocalTime cached_;
};

// A clock that stands still until told otherwise; `pause` moves it forward, so waits end at once.
class ManualClock final : public Clock {
public:
    explicit ManualClock(LocalTime t = {}) : t_(t) {}
    LocalTime now() const override { return t_; }
    void pause(int ms) override { advanceMs(ms); }
    bool setTime(const LocalTime& t) override {
        t_ = t;
        return true;
    }
    void set(const LocalTime& t) { t_ = t; }
    void advanceMs(int64_t ms);

private:
    LocalTime t_;
    int leftoverMs_ = 0;  // below one hundredth, carried to the next advance
};

// The clock the process uses unless a test installs another.
SystemClock& systemClock();

}  // namespace vlmr
