/*
 * Builds the status texts from the board's state: the up time from the moment noted with the first
 * call-log record, the message figures from the headers of the message bases. The functions change
 * nothing on the board and leave the printing to their caller.
 */
#include "calllog/status.h"

#include <fmt/format.h>

#include "core/board.h"
#include "core/dates.h"
#include "msgs/msgring.h"

namespace vlmr {

namespace {
constexpr int32_t kThreeSecondsPerDay = 28800;
}

std::string upTimeText(const Board& b) {
    LocalTime t = b.clock.now();
    int32_t elapsed = int32_t{packTime(t.hour, t.minute, t.second)} - b.broughtUpTime;
    int32_t day = today(b.clock);
    // Times count in units of three seconds, 1200 to the hour. Up since 23:00 (27600), at 01:00
    // (1200) the difference is -26400; borrowing a day makes it 2400, shown as 2:00 with no days.
    if (elapsed < 0) {
        elapsed += kThreeSecondsPerDay;
        --day;
    }
    int32_t days = day - b.broughtUpDay;
    std::string out = "System up time ";
    if (days != 0) out += fmt::format("{} day{}, ", days, days == 1 ? "" : "s");
    out += fmt::format("{}:{:02}", elapsed / 1200, elapsed % 1200 / 20);
    return out;
}

MsgBaseStats msgBaseStats(const MsgBaseHeader& h) {
    MsgBaseStats s;
    s.count = h.highestMsgNo - h.lowestMsgNo + 1;
    if (h.lowestMsgNo > 1) {
        // A sector is 128 bytes, and the 64-bit product keeps a large ring from overflowing.
        if (s.count != 0) s.average = static_cast<uint32_t>(uint64_t{h.ringSectors} * 128 / s.count);
    } else if (h.highestMsgNo != 0) {
        s.average = static_cast<uint32_t>(uint64_t{h.writeSector} * 128 / h.highestMsgNo);
    }
    return s;
}

std::string messagesLine(const Board& b) {
    MsgBaseStats s = msgBaseStats(baseHeader(b, MsgBase::Msg));
    return fmt::format("{} messages, average length {} bytes", s.count, s.average);
}

std::string spaceLine(const Board& b) {
    return fmt::format("{}k message space, {}k mail space, {} room slots, {} entry log",
                       baseHeader(b, MsgBase::Msg).ringSectors / 8, baseHeader(b, MsgBase::Mail).ringSectors / 8,
                       b.cfg.roomSlots, b.cfg.logSlots);
}

}  // namespace vlmr
