// The figures of the "Status" display.
#include <gtest/gtest.h>

#include "calllog/calllog.h"
#include "calllog/status.h"
#include "core/board.h"
#include "msgs/msgring.h"

namespace vlmr {

namespace {

// The first call notes 22:30 on 7 March, and each text is worked out from that moment and the
// clock as it stands, so the clock may also be set back, as in the last step.
TEST(Status, UpTimeCountsDaysAndWrapsAtMidnight) {
    ManualClock clock{LocalTime{2026, 3, 7, 22, 30, 0, 0, 6}};
    Board b{clock};
    writeCallLog(b, LogKind::BroughtUp);  // not kept: only notes the moment
    EXPECT_EQ(upTimeText(b), "System up time 0:00");
    clock.set(LocalTime{2026, 3, 8, 1, 15, 0, 0, 0});  // 2 h 45 min later, past midnight
    EXPECT_EQ(upTimeText(b), "System up time 2:45");
    // From 22:30 on the 7th to 22:30 on the 9th are two days, and 1:29 more lead to 23:59. The 59
    // seconds are dropped.
    clock.set(LocalTime{2026, 3, 9, 23, 59, 59, 0, 1});
    EXPECT_EQ(upTimeText(b), "System up time 2 days, 1:29");
    clock.set(LocalTime{2026, 3, 8, 22, 31, 0, 0, 0});
    EXPECT_EQ(upTimeText(b), "System up time 1 day, 0:01");
}

// The count is highest - lowest + 1, so 51 to 150 makes 100 and 1 to 0 makes none. The average
// takes 128 bytes for a sector: 10 * 128 / 4 = 320 before the ring has wrapped, and 800 * 128 /
// 100 = 1024 after it.
TEST(Status, MessageFigures) {
    auto header = [](uint16_t sectors, uint16_t writeSector, uint32_t lowest, uint32_t highest) {
        MsgBaseHeader h;
        h.ringSectors = sectors;
        h.writeSector = writeSector;
        h.lowestMsgNo = lowest;
        h.highestMsgNo = highest;
        return h;
    };
    struct Case {
        MsgBaseHeader h;
        uint32_t count, average;
    };
    const Case cases[] = {
        {header(800, 10, 1, 4), 4, 320},        // not wrapped: the sectors in use
        {header(800, 10, 51, 150), 100, 1024},  // wrapped: the whole ring
        {header(800, 0, 1, 0), 0, 0},           // empty: no division by zero
    };
    for (const Case& c : cases) {
        MsgBaseStats s = msgBaseStats(c.h);
        EXPECT_EQ(s.count, c.count);
        EXPECT_EQ(s.average, c.average);
    }
    Board b;
    // 800 sectors of 128 bytes are the 100k of the message space, and 400 are the 50k of the mail
    // space.
    setBaseHeader(b, MsgBase::Msg, header(800, 10, 51, 150));
    setBaseHeader(b, MsgBase::Mail, header(400, 0, 1, 0));
    b.cfg.roomSlots = 40;
    b.cfg.logSlots = 200;
    EXPECT_EQ(messagesLine(b), "100 messages, average length 1024 bytes");
    EXPECT_EQ(spaceLine(b), "100k message space, 50k mail space, 40 room slots, 200 entry log");
}

}  // namespace

}  // namespace vlmr
