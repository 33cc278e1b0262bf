#include "net/events.h"

#include <algorithm>
#include <array>
#include <string>

#include "calllog/calllog.h"
#include "core/board.h"
#include "core/calljournal.h"
#include "core/dates.h"
#include "core/exit.h"
#include "core/textnumbers.h"
#include "extern/runoutside.h"
#include "formats/evententry.h"
#include "net/netsession.h"
#include "term/carrier.h"
#include "term/keywait.h"
#include "term/linewait.h"
#include "term/modem.h"
#include "term/output.h"
#include "text/textresource.h"

namespace vlmr {

namespace {

constexpr int64_t kDayMinutes = 1440;
constexpr int kWarningMinutes = 5;  // a preemptive event warns the caller this many minutes ahead

// An exit code an external event may not end the board with: it is the crash's, which leaves no table
// file behind, so that the board would not start again.
constexpr uint8_t kCrashExitCode = 2;

int weekdayOf(int64_t day, int64_t today, int todayWeekday) {
    return static_cast<int>(((todayWeekday - (today - day)) % 7 + 7) % 7);
}

bool onDay(const EventEntry& e, int weekday) { return (e.days & (1u << weekday)) != 0; }

// Whether an occurrence of the event lies after minute `last` and at or before `now` (timeline
// minutes) on a day its mask names. A week back is as far as it needs to look: by then every day of
// the mask has come round.
bool fellDue(const EventEntry& e, int64_t last, int64_t now, int weekday) {
    const int64_t today = now / kDayMinutes;
    const int64_t firstDay = std::max((last + 1) / kDayMinutes, today - 7);
    for (int64_t day = today; day >= firstDay; --day) {
        int64_t at = day * kDayMinutes + e.time;
        if (at > last && at <= now && onDay(e, weekdayOf(day, today, weekday))) return true;
    }
    return false;
}

// Minutes from `now` to the event's next occurrence after this minute, when that is on a day its mask
// names; -1 otherwise.
int minutesToNext(const EventEntry& e, int64_t now, int weekday) {
    const int64_t today = now / kDayMinutes;
    for (int64_t day = today; day <= today + 1; ++day) {
        int64_t at = day * kDayMinutes + e.time;
        if (at > now) return onDay(e, weekdayOf(day, today, weekday)) ? static_cast<int>(at - now) : -1;
    }
    return -1;
}

// A numbered text that must reach the caller whatever he asked the output to do (stop, skip).
template <typename A>
void tellCaller(Board& b, int n, const A& arg) {
    uint8_t saved = b.call.outputState;
    b.call.outputState = OUT_PRIORITY;
    showText(b, n, arg);
    b.call.outputState = saved;
    flushDevices(b);
}

// Ends the call of a caller on the line, or the sysop's session at the console, for the event: he is
// told why, logged out and hung up, and the line made ready for the next call. False when nobody was on.
bool dropCaller(Board& b, const EventDetail& d) {
    if (!b.call.online && !b.call.consoleMode) return false;
    noteCallEnd(b, CallEnd::Event);
    // A caller who goes while he is told (or while his logout line goes out) changes nothing: he is
    // logged out all the same (the logout saves his account before its line) and the event runs.
    try {
        tellCaller(b, TEXT_EVENT_DROPS_CALLER, d.name);
    } catch (const CarrierLost&) {}
    try {
        callHook(b.hooks.logout, b, LogoutMode::Stay);
    } catch (const CarrierLost&) {}
    if (b.call.consoleMode) {
        leaveConsoleMode(b);
    } else {
        hangUp(b);
        resetModem(b);
    }
    // The call is over: a warning it had is not the next caller's.
    clearEventMarks(b.eventtab, EVENT_WARNED);
    return true;
}

void runExternal(Board& b, const EventDetail& d) {
    if (d.exitCode == kCrashExitCode) {
        b.operatorMessage("Event \"" + d.name + "\" would end the board with exit code 2, the crash's: not run\n");
        return;
    }
    if (d.exitCode != 0) shutdown(d.exitCode);
    writeCallLog(b, LogKind::Exit, "extrn");
    // The runner expands the codes of both texts, once: a value an expansion brings in stays as it is.
    runOutside(b, "", d.program, d.arguments, RUN_MODEM_RESET | RUN_SAVE_TABLES);
    writeCallLog(b, LogKind::BroughtUp);
}

// Whether running the event ends the board (the flags are tested in the order runEvent tests them).
bool endsBoard(Board& b, size_t index) {
    const uint8_t flags = b.eventtab[index].flags;
    if (flags & (EVENT_NET | EVENT_CHECK)) return false;
    if (flags & EVENT_EXIT) return true;
    if (!(flags & EVENT_EXTERNAL)) return false;
    std::optional<EventDetail> d = readEventDetail(b, index);
    return d && d->exitCode != 0 && d->exitCode != kCrashExitCode;
}

// Marks the check as running while it runs: an event's own output (the logout's lines) may wait for a
// key, and that wait must not start a second check of the same minutes.
struct CheckRunning {
    explicit CheckRunning(Board& b) : b_(b) { b_.eventCheckRunning = true; }
    ~CheckRunning() { b_.eventCheckRunning = false; }
    CheckRunning(const CheckRunning&) = delete;
    CheckRunning& operator=(const CheckRunning&) = delete;
    Board& b_;
};

}  // namespace

int64_t timelineMinute(const LocalTime& t) {
    return int64_t{packDate(t.year - 1900, t.month, t.day)} * kDayMinutes + t.hour * 60 + t.minute;
}

std::optional<EventDetail> readEventDetail(Board& b, size_t index) {
    if (!b.eventFile) return std::nullopt;
    std::array<uint8_t, EventDetail::kSize> bytes{};
    if (!b.eventFile.seek(static_cast<int64_t>(index * EventDetail::kSize)) || !b.eventFile.readExact(bytes))
        return std::nullopt;
    return EventDetail::decode(bytes);
}

bool runEvent(Board& b, size_t index) {
    b.eventtab[index].flags &= static_cast<uint8_t>(~EVENT_STATUS_BITS);
    const uint8_t flags = b.eventtab[index].flags;
    std::optional<EventDetail> d = readEventDetail(b, index);
    if (!d) {
        b.operatorMessage("Event " + std::to_string(index + 1) + " has no record in vlmrevnt.sys: not run\n");
        return false;
    }
    // The board serves no caller while a network session runs, so a network event drops him as the
    // others do, rather than leave him on a line nobody answers.
    const bool dropped = dropCaller(b, *d);
    if (flags & EVENT_NET) {
        // A type without a network program is told and skipped there.
        (void)startNetProgram(b, d->number, d->networkType, NET_SESSION_NUMBER);
    } else if (flags & EVENT_CHECK) {
        writeCallLog(b, LogKind::Exit, "check");
        writeCallLog(b, LogKind::BroughtUp);
    } else if (flags & EVENT_EXIT) {
        shutdown(1);
    } else if (flags & EVENT_EXTERNAL) {
        runExternal(b, *d);
    }
    return dropped;
}

void eventHalf(Board& b, const LocalTime& now) {
    if (b.eventCheckRunning) return;
    CheckRunning running(b);
    const int64_t at = timelineMinute(now);
    int64_t last = b.lastEventCheck;
    // The first check looks at its own minute. A clock set back by more than a day starts the timeline
    // again; set back less (summer time ending), the minutes already looked at are not looked at again.
    if (last < 0 || last - at > kDayMinutes) last = at - 1;
    const uint16_t today = packDate(now.year - 1900, now.month, now.day);
    const uint16_t thisMinute = packTime(now.hour, now.minute, 0);
    // The board came up in this minute: it may be the restart after an event of this minute that
    // ended the board, which must not end it again (and again, until the minute is over).
    const bool cameUpNow = b.broughtUpDay == today && b.broughtUpTime / 20 == thisMinute / 20;
    bool ran = false, dropped = false;

    for (size_t i = 0; i < b.eventtab.size(); ++i) {
        EventEntry& e = b.eventtab[i];
        if ((e.flags & EVENT_ONCE_A_MINUTE) && b.lastEventDay == today && b.lastEventTime == thisMinute) continue;
        const bool lineFree = !b.call.online && !b.call.consoleMode;
        bool mustRun = (e.flags & EVENT_PENDING) && lineFree && onDay(e, now.dayOfWeek);
        if (fellDue(e, last, at, now.dayOfWeek)) {
            if ((e.flags & EVENT_PREEMPTIVE) || lineFree)
                mustRun = true;
            else
                e.flags |= EVENT_PENDING;
        }
        if (mustRun && cameUpNow && endsBoard(b, i)) {
            e.flags &= static_cast<uint8_t>(~EVENT_PENDING);
            mustRun = false;
        }
        // A caller whose line goes while he is told something has ended his call: the check goes on
        // with the other events and ends the call afterwards.
        try {
            if (!mustRun && (e.flags & EVENT_PREEMPTIVE) && !lineFree && !(e.flags & EVENT_WARNED)) {
                int ahead = minutesToNext(e, at, now.dayOfWeek);
                if (ahead >= 0 && ahead <= kWarningMinutes) {
                    e.flags |= EVENT_WARNED;
                    tellCaller(b, TEXT_EVENT_WARNING, ahead);
                }
            }
            if (mustRun) {
                ran = true;
                // `e` may be gone after this: an outside program's run reads the tables back.
                if (runEvent(b, i)) dropped = true;
            }
        } catch (const CarrierLost&) { dropped = true; }
    }

    b.lastCheckMinute = static_cast<uint16_t>(now.hour * 60 + now.minute);
    b.lastEventCheck = std::max(last, at);
    if (ran) {
        b.lastEventDay = today;
        b.lastEventTime = thisMinute;
    }
    if (dropped) carrierLost(b);
}

}  // namespace vlmr
