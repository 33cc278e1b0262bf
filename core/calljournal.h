// The call journal: one line on standard error for every call on the line (so, under a service
// manager, one line in its journal), saying when the call came, on which line, from which address, who
// logged in, how long it lasted and how it ended. Callers who hear busy and callers the board refuses
// get their line too. The line holds no password and nothing the caller typed: the name is that of an
// account that logged in.
//
//     call 2026-03-14 21:05:33 line 0 from 192.0.2.7 name "Ann Other" duration 0:04:12 ended: logged out
//     call 2026-03-14 21:06:01 line 0 from 192.0.2.9 name - duration 0:00:00 ended: busy
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "formats/calllogrecord.h"
#include "platform/clock.h"

namespace vlmr {

struct Board;

// How a call ended; the first cause noted wins (an idle time-out also loses the carrier afterwards).
enum class CallEnd : uint8_t {
    None = 0,
    HungUp,          // the caller's carrier went (he hung up, or the line dropped him)
    LoggedOut,       // the caller left with Terminate
    SysopHungUp,     // the sysop hung the caller up from the console
    IdleTimeOut,     // the caller typed nothing for too long
    TimeUp,          // the caller's time limit ran out
    WrongPasswords,  // three wrong passwords in the call
    Refused,         // the address gave too many wrong passwords lately: refused before any prompt
    Busy,            // the line was in use: the caller heard busy
    BoardStopped,    // the board ended (a signal, the sysop's exit) with the caller on
    Event,           // a timed event needed the line and dropped the caller
};

// What the journal keeps of the current call (Call::journal).
struct CallJournalEntry {
    bool started = false;  // a call on the line is on: its line is still to be written
    LocalTime start;
    int64_t startSecond = 0;  // secondsNow at the start, for the duration
    std::string address;      // the caller's network address or caller id; empty when unknown
    std::string name;         // the account that logged in last in this call; empty for none
    CallEnd end = CallEnd::None;
};

// The text of one journal line, without the line end.
std::string callJournalLine(const LocalTime& start, int line, std::string_view address, std::string_view name,
                            int64_t seconds, CallEnd end);

// A call on the line has begun: its time and the caller's address.
void journalCallStart(Board& b);
// Notes why the call is ending, unless a cause was noted already.
void noteCallEnd(Board& b, CallEnd end);
// What a call-log record tells about the call: who logged in, an idle time-out, the time limit, a lost
// carrier.
void journalCallLogRecord(Board& b, LogKind kind, std::string_view text);
// The call is over: writes its line (once), when a call on the line was on. The name is that of the
// caller logged in now, else of the last one who logged in during the call.
void journalCallDone(Board& b);
// A caller on the line who heard busy.
void journalBusy(Board& b, std::string_view address);

}  // namespace vlmr
