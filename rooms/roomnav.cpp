/*
 * Moves the caller between rooms and decides which rooms hold unread messages. enterRoom marks the
 * room being left, picks the target with findNextRoom or namedRoom, loads it into roombuf and
 * pushes a GotoStep that ungoto later pops. Unread state comes from the room's roomAge in curUser,
 * which selects one of the caller's message marks; isNew applies that rule for roomHasNew and
 * showMessageCount alike. curRoomNo, roombuf and curFloor have to agree after a move, so the order
 * of steps in enterRoom and ungoto matters.
 */
#include "rooms/roomnav.h"

#include <fmt/printf.h>

#include "core/board.h"
#include "core/stringutil.h"
#include "core/textnumbers.h"
#include "msgs/msglist.h"
#include "msgs/msgring.h"
#include "rooms/floors.h"
#include "rooms/roomaccess.h"
#include "rooms/roomfile.h"
#include "rooms/roomlists.h"
#include "term/input.h"
#include "term/output.h"
#include "text/textresource.h"

namespace vlmr {

namespace {

bool validSlot(const Board& b, int slot) {
    return slot >= 0 && static_cast<size_t>(slot) < b.roomtab.size() && static_cast<size_t>(slot) < kRoomStateSlots;
}

// Message `no` is new for a caller at `age` with `mark`: above the mark, or, in a room never visited,
// any message still in the base (its oldest too, which mark 7 holds itself), as the reader counts them.
bool isNew(uint32_t no, uint8_t age, uint32_t mark, uint32_t lowest) {
    // With lowest 100 and mark 100, message 100 is read in a room visited before but new in one
    // never visited; number 0 is an empty entry.
    return no != 0 && (age >= ROOMAGE_NEVER ? no >= lowest : no > mark);
}

bool hasFlag(const Board& b, uint16_t flag) { return (b.call.curUser.userFlags & flag) != 0; }

// The caller passes the room's logged-in-only and registered-only rules.
bool passesRestrictions(const Board& b, const RoomTabEntry& t) {
    if ((t.flags & ROOM_LOGGEDONLY) && !b.call.loggedIn) return false;
    if ((t.flags & ROOM_REGONLY) && !hasFlag(b, USER_REGISTERED)) return false;
    return true;
}

void applyMarking(Board& b, Marking mode) {
    int cur = b.call.curRoomNo;
    // This acts on curRoomNo, so it has to run before loadRoom replaces it. Skip leaves roomAge
    // alone, and the messages stay unread.
    if (!validSlot(b, cur) || mode == Marking::None) return;
    RoomTabEntry& t = b.roomtab[static_cast<size_t>(cur)];
    if (mode == Marking::Skip) {
        t.flags |= ROOM_SKIPPED;
        return;
    }
    t.flags = static_cast<uint16_t>(t.flags & ~ROOM_SKIPPED);
    markCurrentRoomRead(b);
}

// The next room with unread messages from the current floor up (floor mode), or anywhere.
std::optional<int> findNextRoom(Board& b) {
    if (!hasFlag(b, USER_FLOORS)) return nextNewRoom(b, false);
    // nextNewRoom compares rooms with curFloor, so each floor is tried by setting it for the call.
    // The caller's own floor is put back because enterRoom still compares it with the target's
    // floor.
    const uint8_t saved = b.call.curFloor;
    std::optional<int> r;
    for (int f = saved; f < static_cast<int>(kFloorCount) && !r; ++f) {
        b.call.curFloor = static_cast<uint8_t>(f);
        r = nextNewRoom(b, true);
    }
    b.call.curFloor = saved;
    return r;
}

// The access tests of a room named by the caller; true when he may go in.
bool mayEnter(Board& b, int slot, bool namedInFull, const std::string& typed) {
    switch (roomEntryRule(b, slot, namedInFull)) {
        case RoomEntry::Enter: return true;
        // A refused room gets the same text as a name that matches nothing, so the answer does not
        // reveal that the room exists.
        case RoomEntry::Refuse: showText(b, TEXT_NO_SUCH_ROOM, typed); return false;
        case RoomEntry::AskPassword: break;
    }
    std::string pw;
    if (editLine(b, "password", pw, kRoomNameField, EDIT_ABORT) == KEY_ABORTED) return false;
    if (checkRoomPassword(b, slot, pw)) return true;
    showText(b, TEXT_WRONG_PASSWORD);
    return false;
}

// The room the caller named, if he may go in (else told why).
std::optional<int> namedRoom(Board& b, const std::string& typed) {
    // The full name is tried first, so "Art" reaches the room Art even when "Art Talk" exists too.
    // A match the caller cannot see, has not forgotten and has a nonzero roomAccess for falls
    // through to the partial search.
    std::optional<int> r = findRoom(b, typed);
    if (r && validSlot(b, *r) &&
        (canSeeRoom(b, *r) || isForgotten(b, *r) || b.call.curUser.roomAccess[static_cast<size_t>(*r)] == 0)) {
        if (mayEnter(b, *r, true, typed)) return r;
        return std::nullopt;
    }
    if (std::optional<int> p = findRoomPartial(b, typed, true)) {
        if (mayEnter(b, *p, equalsIgnoreCase(b.roomtab[static_cast<size_t>(*p)].name, typed), typed)) return p;
        return std::nullopt;
    }
    // The unique search found nothing; a search without that demand tells no match from several,
    // and several are listed.
    if (!findRoomPartial(b, typed, false)) {
        showText(b, TEXT_NO_SUCH_ROOM, typed);
    } else {
        showText(b, TEXT_AMBIGUOUS_NAME, typed);
        listMatchingRooms(b, false, typed);
    }
    return std::nullopt;
}

}  // namespace

bool roomHasNew(const Board& b, int slot) {
    if (!validSlot(b, slot)) return false;
    const UserRecord& u = b.call.curUser;
    // The clamp keeps the age a valid index into the marks.
    uint8_t age = std::min<uint8_t>(u.roomAge[static_cast<size_t>(slot)], kMarks - 1);
    if (slot == MAIL) {
        if (!b.call.loggedIn) return true;
        uint32_t oldest = baseHeader(b, MsgBase::Mail).lowestMsgNo;
        // Mail is judged by the numbers in the caller's own mailbox, not by the newestMsgNo of the
        // roomtab entry.
        for (uint32_t no : u.mailNo)
            if (no >= oldest && isNew(no, age, u.mailMark[age], oldest)) return true;
        return false;
    }
    // Testing the newest number is enough: if it is not above the mark, no older one is, and if it
    // is below oldest, none is left in the base.
    uint32_t newest = b.roomtab[static_cast<size_t>(slot)].newestMsgNo;
    uint32_t oldest = baseHeader(b, MsgBase::Msg).lowestMsgNo;
    return newest >= oldest && isNew(newest, age, u.msgMark[age], oldest);
}

std::optional<int> nextNewRoom(Board& b, bool sameFloorOnly) {
    for (int r = 1; validSlot(b, r); ++r) {
        const RoomTabEntry& t = b.roomtab[static_cast<size_t>(r)];
        if (!(t.flags & ROOM_INUSE)) continue;
        // Mail is offered only from the Lobby, and before the ROOM_SKIPPED test, so a skip does
        // not hide it.
        if (r == MAIL) {
            if (b.call.curRoomNo == LOBBY && (!b.call.loggedIn || roomHasNew(b, MAIL))) return r;
            continue;
        }
        if (t.flags & ROOM_SKIPPED) continue;
        if (r == AIDE) {
            if (hasFlag(b, USER_AIDE) && roomHasNew(b, r)) return r;
            continue;
        }
        if (!canSeeRoom(b, r) || !roomHasNew(b, r) || !passesRestrictions(b, t)) continue;
        if (sameFloorOnly && t.floor != b.call.curFloor) continue;
        return r;
    }
    return std::nullopt;
}

int enterRoom(Board& b, std::string_view name, Marking mode) {
    Call& call = b.call;
    const int prev = call.curRoomNo;
    // The step is taken before applyMarking can set roomAge to 0; ungoto needs the old age to make
    // the messages unread again.
    const GotoStep step{static_cast<uint16_t>(prev),
                        validSlot(b, prev) ? call.curUser.roomAge[static_cast<size_t>(prev)] : uint8_t{0},
                        call.curFloor};
    applyMarking(b, mode);

    int r;
    if (name.empty()) {
        r = findNextRoom(b).value_or(LOBBY);  // the Lobby when no room has unread messages
        if (r != prev) loadRoom(b, r);
        printOut(b, "%s", call.roombuf.name);
        endLine(b);
    } else {
        std::string typed = normalizeSpaces(name);
        std::optional<int> named = namedRoom(b, typed);
        if (!named) return call.curRoomNo;
        r = *named;
        loadRoom(b, r);
        markRoomKnown(b, r);
    }
    // The Mail room's list is the caller's mailbox.
    if (r == MAIL) {
        // updateRoomTab works from roombuf and curRoomNo, so it follows both loadRoom and the
        // copy.
        copyMailboxToList(call.roombuf, call.curUser);
        updateRoomTab(b);
    }
    if (r == prev) {
        if (!name.empty()) showMessageCount(b);
        return r;
    }
    // Reached only when the room changes, so a refused name or a move to the same room adds no
    // history step.
    call.gotoHistory.push(step);
    uint8_t floor = b.roomtab[static_cast<size_t>(r)].floor;
    if (hasFlag(b, USER_FLOORS) && floor != call.curFloor) printOutLine(b, "(going to the %s)", floorPhrase(b, floor));
    call.curFloor = floor;
    if (r == LOBBY)
        showSkippedRooms(b);
    else
        callHook(b.hooks.showNewRoomInfo, b);
    showMessageCount(b);
    return r;
}

void ungoto(Board& b) {
    Call& call = b.call;
    if (call.gotoHistory.empty()) {
        showText(b, TEXT_UNGOTO_EMPTY);
        return;
    }
    GotoStep s = call.gotoHistory.pop();
    if (!validSlot(b, s.room)) return;
    loadRoom(b, s.room);
    call.curUser.roomAge[s.room] = static_cast<uint8_t>(s.age);
    if (s.room == MAIL) {
        copyMailboxToList(call.roombuf, call.curUser);
        updateRoomTab(b);
    }
    call.curFloor = s.floor;
    printOutLine(b, "%s", call.roombuf.name);
}

void forgetRoom(Board& b) {
    Call& call = b.call;
    printOutLine(b, "%s", call.roombuf.name);
    if (call.roombuf.flags & ROOM_UNFORGETTABLE) {
        showText(b, TEXT_CANNOT_FORGET);
        return;
    }
    if (askYesNo(b, false, "Confirm") != 1) return;
    int cur = call.curRoomNo;
    if (validSlot(b, cur)) {
        call.curUser.roomAccess[static_cast<size_t>(cur)] =
            static_cast<uint16_t>(b.roomtab[static_cast<size_t>(cur)].roomId | ROOMACCESS_FORGOTTEN);
        call.curUser.roomAge[static_cast<size_t>(cur)] = 0;
    }
    // Marking::Goto would run markCurrentRoomRead on the room that is still current, store its
    // bare roomId and so wipe out the ROOMACCESS_FORGOTTEN set above.
    enterRoom(b, b.cfg.baseRoomName, Marking::None);
}

void showSkippedRooms(Board& b) {
    bool any = false;
    for (int r = 0; validSlot(b, r); ++r) {
        RoomTabEntry& t = b.roomtab[static_cast<size_t>(r)];
        if (!(t.flags & ROOM_SKIPPED)) continue;
        if (!any) printOut(b, "\fSkipped rooms:\f");
        any = true;
        putText(b, roomEntryText(b, r, true));
        // With the mark cleared, nextNewRoom can offer the room again.
        t.flags = static_cast<uint16_t>(t.flags & ~ROOM_SKIPPED);
    }
    if (any) endLine(b);
}

void showMessageCount(Board& b) {
    const Call& call = b.call;
    bool mail = call.curRoomNo == MAIL;
    uint32_t total = 0, fresh = 0;
    if (mail && !call.loggedIn) {
        // This agrees with roomHasNew, which calls Mail new for a caller who is not logged in; the
        // line reads "1 message 1 new".
        total = fresh = 1;
    } else if (validSlot(b, call.curRoomNo)) {
        uint32_t oldest = baseHeader(b, mail ? MsgBase::Mail : MsgBase::Msg).lowestMsgNo;
        uint8_t age = std::min<uint8_t>(call.curUser.roomAge[static_cast<size_t>(call.curRoomNo)], kMarks - 1);
        uint32_t mark = mail ? call.curUser.mailMark[age] : call.curUser.msgMark[age];
        size_t slots = std::min<size_t>(call.roombuf.msgSlots, kMsgListSlots);
        for (size_t i = 0; i < slots; ++i) {
            uint32_t no = call.roombuf.msgList[i].msgNo;
            // Numbers 0, 90, 105 and 120 with oldest 100 and mark 110, in a room visited before,
            // give total 2 and fresh 1: "2 messages 1 new".
            if (no == 0 || no < oldest) continue;
            ++total;
            if (isNew(no, age, mark, oldest)) ++fresh;
        }
    }
    atLineStart(b);
    printOut(b, "%d message%s", total, total == 1 ? "" : "s");
    if ((mail || call.loggedIn) && fresh > 0) printOut(b, " %d new", fresh);
    endLine(b);
}

std::string roomEntryText(const Board& b, int slot, bool compact) {
    if (!validSlot(b, slot)) return {};
    const RoomTabEntry& t = b.roomtab[static_cast<size_t>(slot)];
    std::string out;
    if (!compact && hasFlag(b, USER_FLOORNAME)) out += floorName(b, t.floor) + ":";
    // A directory and network room "Old Games" shows as "Old Games:" when public and "Old Games:*"
    // when not, its inner blank replaced by kNonBreakingBlank.
    for (char c : t.name) out += c == ' ' ? kNonBreakingBlank : c;
    out += roomMarker(t.flags);
    if (!(t.flags & ROOM_PUBLIC)) out += '*';
    out += compact ? "  " : " ";
    return out;
}

void markCurrentRoomRead(Board& b) {
    int cur = b.call.curRoomNo;
    if (!validSlot(b, cur)) return;
    // Storing the bare roomId also drops ROOMACCESS_FORGOTTEN, if it was set.
    b.call.curUser.roomAccess[static_cast<size_t>(cur)] = b.roomtab[static_cast<size_t>(cur)].roomId;
    b.call.curUser.roomAge[static_cast<size_t>(cur)] = 0;
}

}  // namespace vlmr
