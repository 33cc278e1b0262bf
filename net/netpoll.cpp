#include "net/netpoll.h"

#include <algorithm>

#include "core/board.h"
#include "netdata/nodetable.h"

namespace vlmr {

namespace {

constexpr int kMinutesPerDay = 1440;
constexpr uint8_t POLL_LOCAL = 0x01, POLL_LONG_DISTANCE = 0x02, POLL_MAIL_LOCAL = 0x04, POLL_MAIL_LONG_DISTANCE = 0x08;

bool insideWindow(const NetPollEntry& e, int minute) {
    // A window that ends past midnight (end 1440 or more) holds the early minutes of the next day too.
    int t = minute + (e.windowStart > minute ? kMinutesPerDay : 0);
    return e.windowStart <= t && t <= e.windowEnd;
}

int minutesSince(int lastRun, int minute) {
    int elapsed = minute - lastRun;
    return elapsed < 0 ? elapsed + kMinutesPerDay : elapsed;
}

}  // namespace

int pollCallKind(uint8_t kinds) {
    auto both = [kinds](uint8_t a, uint8_t c) { return (kinds & a) && (kinds & c); };
    if (both(POLL_LOCAL, POLL_LONG_DISTANCE)) return CALL_ANY;
    if (kinds & POLL_LONG_DISTANCE) return CALL_LONG_DISTANCE;
    if (kinds & POLL_LOCAL) return CALL_LOCAL;
    if (both(POLL_MAIL_LOCAL, POLL_MAIL_LONG_DISTANCE)) return CALL_MAIL_ANY;
    if (kinds & POLL_MAIL_LONG_DISTANCE) return CALL_MAIL_LONG_DISTANCE;
    if (kinds & POLL_MAIL_LOCAL) return CALL_MAIL_LOCAL;
    return -1;
}

void pollHalf(Board& b, const LocalTime& now, const NetSessionStarter& start) {
    const int minute = now.hour * 60 + now.minute;
    const uint8_t dayBit = static_cast<uint8_t>(1u << now.dayOfWeek);

    if (b.cfg.anytimeNetDays & dayBit)
        b.anytimeNetNow = b.cfg.anytimeNetStart <= minute && minute <= b.cfg.anytimeNetEnd;

    if (b.call.online || b.call.consoleMode) {
        for (int i = 0; i < b.netBlock.pollEntries(); ++i)
            b.netBlock.netPollTable[static_cast<size_t>(i)].lastRun = static_cast<uint16_t>(minute);
        return;
    }

    if (b.forceNetRequest) {
        // Cleared first: a session that fails is not tried again at every check.
        b.forceNetRequest = false;
        start(b, 0, 0, CALL_ANY);
        return;
    }

    // A session reads the tables back afterwards, so the entry's minute is noted after it, and the
    // count of entries is looked at again for each.
    for (int i = 0; i < b.netBlock.pollEntries(); ++i) {
        NetPollEntry& e = b.netBlock.netPollTable[static_cast<size_t>(i)];
        // Not yet run (kPollNotYetRun), or no minute of the day at all: the interval starts now.
        if (e.lastRun >= kMinutesPerDay) {
            e.lastRun = static_cast<uint16_t>(minute);
            continue;
        }
        if (!(e.days & dayBit)) continue;
        if (!insideWindow(e, minute)) continue;
        // An interval of 0 or less would start a session at every check: one a minute at most.
        if (minutesSince(e.lastRun, minute) < std::max<int>(e.interval, 1)) continue;
        int kind = pollCallKind(e.kinds);
        uint8_t type = e.networkType;
        if (kind >= 0) start(b, 0, type, kind);
        b.netBlock.netPollTable[static_cast<size_t>(i)].lastRun = static_cast<uint16_t>(minute);
    }
}

}  // namespace vlmr
