// The poll half of the scheduler's check: the anytime-net window, the sysop's forced request and the
// poll schedule of netBlock, each entry a window of the day, the days of the week it runs on and the
// minutes that must pass between its sessions.
#pragma once

#include <cstdint>
#include <functional>

#include "net/netsession.h"
#include "platform/clock.h"

namespace vlmr {

struct Board;

// The session kind (CallKind) of a poll entry's kinds byte: local and long-distance nodes, or only
// those with mail waiting. -1 when the byte has none of the four bits: such an entry polls nothing.
int pollCallKind(uint8_t kinds);

// How a session is started (startNetProgram on the board).
using NetSessionStarter = std::function<NetSessionResult(Board&, int number, int netType, int kind)>;

// The poll half at the moment `now`:
// - on a day of anytimeNetDays, anytimeNetNow is whether the minute lies in anytimeNetStart..End
//   (on other days it keeps its value);
// - while a caller is on (or the console has the board) no session runs and every entry's interval
//   starts again from this minute, so one whole interval passes after the caller leaves;
// - else a forced request runs one "callout" session and is cleared (the entries wait for the next
//   check);
// - else each due entry runs its session, in table order, and notes the minute. An entry not yet run
//   (kPollNotYetRun) only takes the minute. The window runs past midnight when its end is 1440 or
//   more; the interval counts across midnight; an entry runs at most once in a minute.
void pollHalf(Board& b, const LocalTime& now, const NetSessionStarter& start);

}  // namespace vlmr
