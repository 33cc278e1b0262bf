/*
 * Carries out the aide menu and the creation of rooms. The handlers work on the current room, held
 * as its number in b.call.curRoomNo and its record in b.call.roombuf; a change to that record
 * lasts only once storeRoom is called. Changes to rooms are followed or preceded by a notice to
 * the aides, whose text is taken from the room while its old data is still there. Handlers that
 * may delete the current room load another one before they return.
 */
#include "commands/aidecommands.h"
#include "commands/moveuploads.h"

#include <algorithm>

#include <fmt/printf.h>

#include "commands/aidenotice.h"
#include "commands/askroom.h"
#include "commands/handlers.h"
#include "commands/lure.h"
#include "commands/roomedit.h"
#include "core/board.h"
#include "core/dates.h"
#include "core/password.h"
#include "core/stringutil.h"
#include "core/textnumbers.h"
#include "core/timer.h"
#include "msgs/msglist.h"
#include "msgs/msgring.h"
#include "msgs/textcase.h"
#include "posting/notices.h"
#include "rooms/deleteroom.h"
#include "rooms/floors.h"
#include "rooms/roomaccess.h"
#include "rooms/roomfile.h"
#include "rooms/roomsummary.h"
#include "term/input.h"
#include "term/output.h"
#include "text/commandcodes.h"
#include "text/showfile.h"
#include "text/textresource.h"

namespace vlmr {

namespace {

// Rooms up to AIDE are fixed: neither the purge of empty rooms nor killRoom touches them.
constexpr int kFirstFreeRoom = AIDE + 1;

// Aide menu codes.

const std::string& callerName(const Board& b) { return b.call.curUser.userName; }

// Back to the room named `name` (a part of a name will do), else the base room, else the Lobby.
void returnToRoom(Board& b, const std::string& name) {
    // An empty name skips the partial search and goes straight to the base room.
    std::optional<int> slot = name.empty() ? std::nullopt : findRoomPartial(b, name, false);
    if (!slot) slot = findRoom(b, b.cfg.baseRoomName);
    loadRoom(b, slot.value_or(LOBBY));
}

// Records the room's id and age 0 for the caller. The id comes from roomtab, not from roombuf, so
// the table entry must be up to date first. A room number outside either table is ignored.
void markCurrentRoomRead(Board& b) {
    int r = b.call.curRoomNo;
    if (r < 0 || static_cast<size_t>(r) >= kRoomStateSlots || static_cast<size_t>(r) >= b.roomtab.size()) return;
    b.call.curUser.roomAccess[r] = b.roomtab[r].roomId;
    b.call.curUser.roomAge[r] = 0;
}

// The floor of a new room: an empty answer keeps floor 0. False on abort.
bool askNewRoomFloor(Board& b, RoomRecord& r) {
    for (;;) {
        std::string name;
        if (askFloorName(b, name) == KEY_ABORTED) return false;
        if (name.empty()) return true;
        if (std::optional<int> floor = findFloor(b, name, true)) {
            r.floor = static_cast<uint8_t>(*floor);
            return true;
        }
        showText(b, TEXT_NO_SUCH_FLOOR, name);
    }
}

// Public, or private with a password of 4 or more. False on abort.
bool askNewRoomKind(Board& b, RoomRecord& r) {
    if (askYesNo(b, false, "Make room public") == 1) {
        r.flags |= ROOM_PUBLIC;
        return true;
    }
    for (;;) {
        std::string pw;
        if (askString(b, "Password for room", pw, kRoomNameField, false) == KEY_ABORTED) return false;
        // A password that is too short, or empty, is asked for again without a message; only an
        // abort leaves the loop.
        if (pw.size() >= kMinRoomPassword) {
            r.password = hashPassword(pw);
            return true;
        }
    }
}

void killRoom(Board& b) {
    if (b.call.curRoomNo <= AIDE) {
        showText(b, TEXT_ROOM_NOT_KILLABLE);
        return;
    }
    if (askYesNo(b, false, "Confirm") != 1) return;
    // The notice goes first, since loading the Lobby replaces the roombuf that holds the name.
    postAideNotice(b, fmt::sprintf("%s killed by %s", b.call.roombuf.name, callerName(b)));
    deleteRoom(b, b.call.curRoomNo);
    loadRoom(b, LOBBY);
}

void deleteEmptyRoomsCommand(Board& b) {
    if (askYesNo(b, false, "Confirm") != 1) return;
    // The name is kept because the current room may itself be among those deleted; it is then not
    // found and the caller lands in the Lobby.
    std::string here = b.call.roombuf.name;
    std::string names;
    deleteEmptyRooms(b, names);
    postAideNotice(b, fmt::sprintf("The following empty rooms deleted by %s: ", callerName(b)) + names);
    loadRoom(b, findRoom(b, here).value_or(LOBBY));
}

// The message an aide deleted or moved last goes into the current room; the aides are told, with the
// message. The Mail room's list is a mailbox: nothing goes in there.
void insertMessage(Board& b) {
    if (b.call.curRoomNo == AIDE || b.call.curRoomNo == MAIL || b.noticeSubject.msgNo == 0) {
        showText(b, TEXT_NOTHING_TO_INSERT);
        return;
    }
    if (askYesNo(b, false, "Confirm") != 1) return;
    // This changes only the record in memory; storeRoom then has to save it.
    addToRoomList(b.call.roombuf, b.noticeSubject);
    storeRoom(b);
    postNotice(b, fmt::sprintf("Following message inserted in %s> by %s", b.call.roombuf.name, callerName(b)),
               b.noticeSubject);
}

void editRoomCommand(Board& b) {
    // Copied before the edit, which may rename the room in roombuf.
    std::string oldName = b.call.roombuf.name;
    if (!editRoom(b)) return;
    postAideNotice(b,
                   fmt::sprintf("%s> edited to ", oldName) + roomSummary(b, b.call.roombuf) + " by " + callerName(b));
    b.call.isRoomAideHere = roomAideHere(b);
}

}  // namespace

// A room counts as empty when its newest message is older than the oldest one still in the message
// base: with oldest 500, a room whose newest is 499 goes and one at 500 stays. Permanent rooms are
// kept. Names are appended to `names`, each followed by "> ".
void deleteEmptyRooms(Board& b, std::string& names) {
    uint32_t oldest = baseHeader(b, MsgBase::Msg).lowestMsgNo;
    for (size_t r = kFirstFreeRoom; r < b.roomtab.size(); ++r) {
        const RoomTabEntry& t = b.roomtab[r];
        if (!(t.flags & ROOM_INUSE) || (t.flags & ROOM_PERM) || t.newestMsgNo >= oldest) continue;
        // The name is taken before deleteRoom, as t refers to the table entry of the room about to
        // go.
        names += t.name + "> ";
        deleteRoom(b, static_cast<int>(r));
    }
}

// Needs a login, and an aide unless the board lets everyone create rooms. The new room is built in
// a local record, so until the caller confirms, an abort only has to bring him back to where he
// was.
void createRoom(Board& b) {
    if (!b.call.loggedIn) {
        showText(b, TEXT_CREATE_ROOM_NOT_LOGGED_IN);
        return;
    }
    if (!(b.call.curUser.userFlags & USER_AIDE) && !(b.cfg.flags & CFG_ANYCREATE)) {
        showText(b, TEXT_CREATE_ROOM_AIDES_ONLY);
        return;
    }
    std::string name;
    if (askString(b, "Name for new room", name, kRoomNameField, true) == KEY_ABORTED || name.empty()) return;
    if (name == "?") {
        showText(b, TEXT_NEW_ROOM_NAME_HINT);
        return;
    }
    if (findRoom(b, name)) {
        showText(b, TEXT_ROOM_NAME_USED, name);
        return;
    }
    // Done while curRoomNo still names the room being left.
    markCurrentRoomRead(b);
    const std::string here = b.call.roombuf.name;
    std::optional<int> free = freeRoomSlot(b);
    // Empty rooms are purged only when no slot is free. That happens before the questions, so the
    // purge stands even if the caller then declines the new room.
    if (!free) {
        std::string purged;  // purged to make room: no notice for them
        deleteEmptyRooms(b, purged);
        free = freeRoomSlot(b);
    }
    if (!free) {
        showText(b, TEXT_NO_ROOM_SLOT);
        returnToRoom(b, here);
        return;
    }

    RoomRecord r;
    r.name = capitaliseWords(name);
    fixTextCase(r.name);
    if (!(b.call.curUser.userFlags & USER_EXPERT)) showFile(b, "newroom", FILE_BLURB);
    r.flags = ROOM_INUSE;
    // An abort at the floor question skips the question about the kind of room.
    bool asked = askNewRoomFloor(b, r) && askNewRoomKind(b, r);
    if (asked) printOutLine(b, "\"%s\", a %s room.", r.name, (r.flags & ROOM_PUBLIC) ? "public" : "private");
    if (!asked || askYesNo(b, false, "Install it") != 1) {
        returnToRoom(b, here);
        return;
    }
    r.roomId = newRoomId(b);
    r.roomAides = {kNoRoomAide, kNoRoomAide, kNoRoomAide};
    // A configured 20 becomes 64, 100 stays 100, and values above kMsgListSlots are cut to it.
    r.msgSlots = static_cast<uint16_t>(std::clamp<int>(b.cfg.newRoomMaxMsgs, 64, kMsgListSlots));
    // Number and record are switched together before storeRoom, which is given only the board and
    // so must find both there.
    b.call.curRoomNo = *free;
    b.call.roombuf = r;
    storeRoom(b);
    b.call.isRoomAideHere = false;
    // Called again for the new room, now that curRoomNo points to it.
    markCurrentRoomRead(b);
    postAideNotice(b, roomSummary(b, r) + fmt::sprintf(" created by %s.", callerName(b)));
}

// The year is asked with its four digits; the packed dates of the files last well beyond the last.
constexpr long kFirstSettableYear = 1985, kLastSettableYear = 2099;

// The system's date and time, each part asked for; the caller's time left is not changed by the new
// clock. A date the system refuses (no right to set the clock, or a day the month does not have) is
// asked for again.
void setDateTime(Board& b) {
    // Taken before the clock moves, since the timer is reckoned against that clock. The returns
    // inside the loop need no restart: up to there no new date has been accepted.
    uint32_t secondsKept = secondsLeft(b.clock, b.call.callTimer);
    printOutLine(b, "Current date/time is: %s", dateTimeString(b));
    if (askYesNo(b, false, "Set") != 1) return;
    for (;;) {
        long year = askNumber(b, "Year", kFirstSettableYear, kLastSettableYear);
        if (year < 0) return;
        long month = askNumber(b, "Month", 1, 12);
        if (month < 0) return;
        long day = askNumber(b, "Day", 1, 31);
        if (day < 0) return;
        // Read after the questions, so the time of day has not fallen behind while the caller was
        // typing.
        LocalTime t = b.clock.now();
        t.year = static_cast<int>(year);
        t.month = static_cast<int>(month);
        t.day = static_cast<int>(day);
        // The calendar test comes first, so 31 February never reaches the clock.
        if (isRealDate(t.year, t.month, t.day) && b.clock.setTime(t)) break;
        showText(b, TEXT_DATE_REFUSED);
    }
    long hour = askNumber(b, "Hour", 0, 23);
    // An abort at the hour skips the minute and, KEY_ABORTED being negative, the setting of the
    // time. The new date stays.
    long minute = hour < 0 ? KEY_ABORTED : askNumber(b, "Minute", 0, 59);
    if (minute >= 0) {
        LocalTime t = b.clock.now();
        t.hour = static_cast<int>(hour);
        t.minute = static_cast<int>(minute);
        t.second = 0;
        t.hundredths = 0;
        // Unlike a refused date, a refused time is reported but not asked for again.
        if (!b.clock.setTime(t)) showText(b, TEXT_DATE_REFUSED);
    }
    // Reached after an aborted hour or minute too, because the date has already changed by then.
    startTimer(b.clock, b.call.callTimer, static_cast<uint16_t>(secondsKept));
}

// Runs one choice of the aide menu; a code without a handler here is answered by notAvailable.
// Luring and its reverse share lureUser, told apart by the last argument, and both apply to the
// current room.
void aideCommand(Board& b, int code) {
    switch (code) {
        case AIDE_DELETE_EMPTY: deleteEmptyRoomsCommand(b); break;
        case AIDE_EDIT_ROOM: editRoomCommand(b); break;
        case AIDE_INSERT_MESSAGE: insertMessage(b); break;
        case AIDE_KILL_ROOM: killRoom(b); break;
        case AIDE_SET_DATE: setDateTime(b); break;
        case AIDE_MOVE_UPLOADS: moveUploads(b); break;
        case AIDE_LURE:
            if (!(b.call.curUser.userFlags & USER_ROOMAIDE)) {
                showText(b, TEXT_LURE_REFUSED);
                break;
            }
            lureUser(b, b.call.curRoomNo, true);
            break;
        case AIDE_UNLURE: lureUser(b, b.call.curRoomNo, false); break;
        default: notAvailable(b); break;
    }
}

}  // namespace vlmr
