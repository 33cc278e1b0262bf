// The poll half of the scheduler's check on a clock the test sets: which sessions each check starts.
#include "net/netpoll.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/board.h"
#include "netdata/nodetable.h"
#include "platform/clock.h"

namespace vlmr {

namespace {

// Runs pollHalf through tables of checks at set times and compares the sessions it asks for with
// those expected. A case fills the board's poll table and its anytime-net settings once; its
// checks then run in order on that same board, so each one depends on the last-run times, the
// forced request and the anytime state left by those before it. A callback takes the place of the
// session and only notes network type and kind. A second test checks pollCallKind, which turns an
// entry's kinds byte into the session kind, on its own.
constexpr uint8_t kEveryDay = 0x7F;
// Days count from Sunday as 0, and the same number is the day's bit in a mask: 1 << kMonday is
// 0x02, and 0x7F holds all seven days.
constexpr int kSunday = 0, kMonday = 1, kTuesday = 2, kSaturday = 6;

// With the defaults an entry is open all day, minutes 0 to 1439, on every day, and its kinds byte
// 0x03 asks for CALL_ANY. Tests therefore name only what they are about.
NetPollEntry entry(int8_t interval, uint16_t lastRun, uint16_t start = 0, uint16_t end = 1439, uint8_t kinds = 0x03,
                   uint8_t days = kEveryDay) {
    NetPollEntry e;
    e.days = days;
    e.interval = interval;
    e.lastRun = lastRun;
    e.windowStart = start;
    // The end may lie past midnight by counting on beyond 1439: 23:00 to 01:00 is 1380 to 1500,
    // which is 1440 + 60.
    e.windowEnd = end;
    e.kinds = kinds;
    return e;
}

using Session = std::pair<int, int>;  // network type, kind

// The order of checks matters, since each goes on from the state the one before it left. When
// `anytimeNet` is empty, the anytime state is not looked at.
struct Check {
    int dayOfWeek, hour, minute;
    std::vector<Session> sessions;  // what this check starts, in order
    bool callerOn = false;
    bool forceBefore = false;             // the sysop asks for a session just before the check
    std::optional<bool> anytimeNet = {};  // anytimeNetNow after the check
};

struct Case {
    const char* name;
    std::vector<NetPollEntry> entries;
    std::vector<Check> checks;
    uint8_t anytimeDays = 0;
    uint16_t anytimeStart = 0, anytimeEnd = 0;
};

const Session kAny{0, CALL_ANY};

TEST(PollHalf, ChecksOnASettableClock) {
    // Times are minutes of the day: last runs at 600 and 590 with intervals 10 and 20 are both due
    // at 610, 10:10. Intervals carry over midnight: 23:50 is 1430, plus 60 is 1490, less 1440 is
    // 50, so 00:50. A caller last seen at 10:45 puts a 30-minute poll off until 11:15. A forced
    // request asks for CALL_ANY even where the entry's own kind is another, and the entry follows
    // at the next check.
    const std::vector<Case> cases = {
        {"not yet run: a board up at 06:00 with a 30-minute poll first polls at 06:30",
         {entry(30, kPollNotYetRun)},
         {{kMonday, 6, 0, {}}, {kMonday, 6, 29, {}}, {kMonday, 6, 30, {kAny}}, {kMonday, 6, 31, {}}}},
        {"two entries due in one check run one after the other, each with its kind",
         {entry(10, 600, 0, 1439, 0x01), entry(20, 590, 0, 1439, 0x08)},
         {{kMonday, 10, 10, {{0, CALL_LOCAL}, {0, CALL_MAIL_LONG_DISTANCE}}}}},
        {"window 23:00 to 01:00: inside at 23:30 and 00:30, outside at 01:30",
         {entry(1, 1400, 1380, 1500)},
         {{kMonday, 23, 30, {kAny}}, {kTuesday, 0, 30, {kAny}}, {kTuesday, 1, 30, {}}}},
        {"interval 60 that ran at 23:50 is due at 00:50",
         {entry(60, 23 * 60 + 50)},
         {{kSunday, 0, 49, {}}, {kSunday, 0, 50, {kAny}}}},
        {"a caller on: no poll, and one whole interval after he leaves",
         {entry(30, 600)},
         {{kMonday, 10, 40, {}, true},
          {kMonday, 10, 45, {}, true},
          {kMonday, 10, 50, {}},
          {kMonday, 11, 14, {}},
          {kMonday, 11, 15, {kAny}}}},
        {"a forced request while a caller is on runs after he leaves, as callout, alone in its check",
         {entry(1, 600, 0, 1439, 0x08)},
         {{kMonday, 10, 20, {}, true, true},
          {kMonday, 10, 21, {kAny}},
          {kMonday, 10, 22, {{0, CALL_MAIL_LONG_DISTANCE}}}}},
        {"a day not in the mask polls nothing",
         {entry(5, 600, 0, 1439, 0x03, 1 << kMonday)},
         {{kSunday, 11, 0, {}}, {kMonday, 11, 0, {kAny}}}},
        {"interval 0 polls at most once a minute",
         {entry(0, 600)},
         {{kMonday, 10, 1, {kAny}}, {kMonday, 10, 1, {}}, {kMonday, 10, 2, {kAny}}}},
        {"kinds byte with none of the four bits polls nothing",
         {entry(5, 600, 0, 1439, 0x00), entry(5, 600, 0, 1439, 0x04)},
         {{kMonday, 11, 0, {{0, CALL_MAIL_LOCAL}}}}},
        {"a lastRun that is no minute of the day (an old start-up's 2000) is taken as not yet run",
         {entry(30, 2000)},
         {{kMonday, 8, 0, {}}, {kMonday, 8, 30, {kAny}}}},
        {"the entry's network type goes to the session",
         {[] {
             // entry() has no parameter for the network type, so it is set on the finished entry.
             NetPollEntry e = entry(5, 600);
             e.networkType = 0x20;
             return e;
         }()},
         {{kMonday, 11, 0, {{0x20, CALL_ANY}}}}},
        {"anytime-net set at 23:59 on a day in the mask stays set through a day not in it, until a day in it",
         {},
         {{kSaturday, 22, 0, {}, false, false, false},
          {kSaturday, 23, 59, {}, false, false, true},
          {kSunday, 0, 30, {}, false, false, true},
          {kSunday, 12, 0, {}, false, false, true},
          {kMonday, 0, 10, {}, false, false, false}},
         1 << kSaturday | 1 << kMonday,
         23 * 60,
         23 * 60 + 59},
        {"anytime-net closes outside the window on a day in the mask, with a caller on too",
         {},
         {{kMonday, 23, 30, {}, true, false, true}, {kTuesday, 0, 5, {}, true, false, false}},
         1 << kMonday | 1 << kTuesday,
         23 * 60,
         23 * 60 + 59},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clock and board are made once for each case and not for each check, because the checks
        // need the state to carry over.
        ManualClock clock;
        Board b(clock);
        // The count has to agree with the entries copied into the front of the table just below.
        b.netBlock.netPollCount = static_cast<int8_t>(c.entries.size());
        for (size_t i = 0; i < c.entries.size(); ++i) b.netBlock.netPollTable[i] = c.entries[i];
        b.cfg.anytimeNetDays = c.anytimeDays;
        b.cfg.anytimeNetStart = c.anytimeStart;
        b.cfg.anytimeNetEnd = c.anytimeEnd;
        std::vector<Session> started;
        // Stands in for the session starter. It returns at once and leaves the clock alone, so
        // several sessions of one check all fall in the same minute.
        auto start = [&](Board& board, int number, int netType, int kind) {
            EXPECT_EQ(number, 0);
            EXPECT_FALSE(board.forceNetRequest) << "the request is cleared before its session";
            started.emplace_back(netType, kind);
            return NetSessionResult::Done;
        };
        for (size_t n = 0; n < c.checks.size(); ++n) {
            const Check& k = c.checks[n];
            SCOPED_TRACE("check " + std::to_string(n) + " at " + std::to_string(k.hour) + ":" +
                         std::to_string(k.minute));
            // The date stays the same throughout and only time and weekday change, so the day
            // masks are tested by the weekday field alone.
            clock.set(LocalTime{2026, 3, 14, k.hour, k.minute, 0, 0, k.dayOfWeek});
            b.call.online = k.callerOn;
            // The flag is only ever set here. Clearing it is left to pollHalf, which must keep it
            // while a caller is on.
            if (k.forceBefore) b.forceNetRequest = true;
            // Emptied before each check, so that the comparison covers this check's sessions only.
            started.clear();
            pollHalf(b, clock.now(), start);
            EXPECT_EQ(started, k.sessions);
            if (k.anytimeNet) { EXPECT_EQ(b.anytimeNetNow, *k.anytimeNet); }
        }
        // Shows that a request made during the case was used up and not left to start another
        // session.
        EXPECT_FALSE(b.forceNetRequest);
    }
}

// The two low bits go first: if either is set, the next two are ignored, so 0x06 gives
// CALL_LONG_DISTANCE and 0x0F gives CALL_ANY. Bits 0x04 and 0x08 choose a mail kind only when both
// low bits are clear. The high four bits do not count, so 0xF0 gives -1 just as 0 does.
TEST(PollHalf, KindsByteGivesTheSessionKind) {
    const std::pair<uint8_t, int> cases[] = {
        {0x03, CALL_ANY},
        {0x02, CALL_LONG_DISTANCE},
        {0x01, CALL_LOCAL},
        {0x0C, CALL_MAIL_ANY},
        {0x08, CALL_MAIL_LONG_DISTANCE},
        {0x04, CALL_MAIL_LOCAL},
        {0x0F, CALL_ANY},
        {0x06, CALL_LONG_DISTANCE},
        {0x05, CALL_LOCAL},
        {0x00, -1},
        {0xF0, -1},
    };
    // The cast makes a failure print the byte as a number; a uint8_t would be printed as a
    // character.
    for (auto [kinds, kind] : cases) EXPECT_EQ(pollCallKind(kinds), kind) << static_cast<int>(kinds);
}

}  // namespace

}  // namespace vlmr
