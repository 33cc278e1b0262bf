// Timed events: at a minute of the day, on the days of the week its mask names, an event runs a
// network session, drops the caller and marks the call log (a check), ends the board with exit code 1
// or with a code of its own for whatever started it, or runs an outside program in place. The short
// part of each event is `eventtab` (table file), the long part its record of vlmrevnt.sys.
//
// Each event time is an occurrence on one timeline of minutes across days; a check looks at every
// minute since the previous check, so an event falls due once, at the first check at or after its
// minute: not again at later checks of that minute, and not lost when no check falls in its minute
// (a long command, a busy minute at midnight). Without EVENT_PREEMPTIVE an event due while a caller
// is on (or the console has the board) is marked pending and runs at the first check with the line
// free, on a day its mask names; a preemptive event warns the caller once in the five minutes before
// (text 108), then tells him (text 107), logs him out and hangs up when it runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "formats/eventrecord.h"
#include "platform/clock.h"

namespace vlmr {

struct Board;

// The minute of `t` on the events' timeline: day number (day 1 = 1 January 1975) x 1440 + minute of
// the day.
int64_t timelineMinute(const LocalTime& t);

// The event half of the scheduler's check at `now` (the board's clock). Every event, in table order:
// skipped when it is EVENT_ONCE_A_MINUTE and an event ran (or the board came up) in this minute; run
// when it fell due since the previous check (preemptive, or the line free), or when it was pending, the
// line is free and today is one of its days; else marked pending when it fell due. An event that
// ends the board does not run in the minute the board came up: that start may be the restart after
// it, in the same minute, and would end the board again (and again). Afterwards
// lastCheckMinute, lastEventCheck and, when an event ran, lastEventDay and lastEventTime are set. When
// an event dropped the caller the call is over: CarrierLost is thrown once the check is done.
void eventHalf(Board& b, const LocalTime& now);

// Record `index` of the event file; none when the file is missing or too short.
std::optional<EventDetail> readEventDetail(Board& b, size_t index);

// Runs event `index` now: clears its warned and pending marks; a caller on the line (or the sysop at
// the console) is told with text 107, logged out and hung up; then, by the event's flags in this order:
// a network session (startNetProgram with the record's number and network type); a check (call-log
// exit "check", then "brought up"); the exit with code 1; an external event, which ends the board with
// the record's exit code, or with 0 writes exit "extrn", runs the record's program in place and writes
// "brought up". Returns true when it dropped a caller. An event without a record is told on the
// console and not run; one whose exit code is 2 (the crash's) is told and not run.
bool runEvent(Board& b, size_t index);

}  // namespace vlmr
