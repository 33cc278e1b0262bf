/*
 * Prints room lists by walking roomtab from slot 0 and sending the roomEntryText of each room that
 * passes the filters. listKnownRooms splits the visible rooms by roomHasNew, floor by floor when
 * the caller uses floors, with listPass as the shared inner loop. listMatchingRooms filters by
 * name text and kind instead, and getRoomName calls it to answer a "?" typed at a name prompt. The
 * loops that print rooms check b.call.outputState, so a stopped list ends before its next room.
 */
#include "rooms/roomlists.h"

#include "core/board.h"
#include "core/stringutil.h"
#include "core/textnumbers.h"
#include "rooms/floors.h"
#include "rooms/roomaccess.h"
#include "rooms/roomfile.h"
#include "rooms/roomnav.h"
#include "term/input.h"
#include "term/output.h"
#include "text/textresource.h"

namespace vlmr {

namespace {

bool validSlot(const Board& b, int slot) {
    return slot >= 0 && static_cast<size_t>(slot) < b.roomtab.size() && static_cast<size_t>(slot) < kRoomStateSlots;
}

bool stopped(const Board& b) { return b.call.outputState == OUT_STOP; }

// A list's header on a line of its own; the rooms follow on the next.
void header(Board& b, const std::string& text) {
    atLineStart(b);
    putText(b, text);
    endLine(b);
}

// One pass over the rooms of `floor` (or all, for -1): those with (or without) unread messages.
// Returns whether a room that is not public was shown; `any` tells whether something was listed.
bool listPass(Board& b, int floor, bool withNew, bool& any, bool& sawOther) {
    bool privateShown = false;
    bool headed = false;
    for (int r = 0; validSlot(b, r) && !stopped(b); ++r) {
        const RoomTabEntry& t = b.roomtab[static_cast<size_t>(r)];
        if (!canSeeRoom(b, r)) continue;
        if (floor >= 0 && t.floor != floor) continue;
        // A visible room of the other kind is only noted in sawOther, which lets listKnownRooms
        // leave out its second heading when nothing would follow it.
        if (roomHasNew(b, r) != withNew) {
            sawOther = true;
            continue;
        }
        // The floor's header waits for the first room that fits, so a floor with nothing to list
        // prints no empty heading.
        if (!headed && floor >= 0 && !floorName(b, floor).empty()) header(b, floorPhrase(b, floor) + ":");
        headed = true;
        putText(b, roomEntryText(b, r, false));
        any = true;
        if (!(t.flags & ROOM_PUBLIC)) privateShown = true;
    }
    return privateShown;
}

}  // namespace

void listKnownRooms(Board& b, KnownList mode) {
    // A stop left over from earlier output would end the loops below before their first room; the
    // reset at the end likewise keeps a stop from reaching later output.
    b.call.outputState = OUT_NORMAL;
    const UserRecord& u = b.call.curUser;
    if (mode == KnownList::Forgotten) {
        header(b, "Forgotten public rooms:");
        for (int r = 0; validSlot(b, r) && !stopped(b); ++r)
            if (isForgotten(b, r) && (b.roomtab[static_cast<size_t>(r)].flags & ROOM_PUBLIC))
                putText(b, roomEntryText(b, r, true));
        endLine(b);
        return;
    }
    const bool floors = u.userFlags & USER_FLOORS;
    const bool longList = mode == KnownList::Long;
    // Without floor mode both bounds are -1, so the loops run once and listPass takes rooms of all
    // floors; in floor mode a short list runs from curFloor to curFloor, a long one from 0 to
    // kFloorCount - 1.
    int firstFloor = floors ? (longList ? 0 : b.call.curFloor) : -1;
    int lastFloor = floors ? (longList ? static_cast<int>(kFloorCount) - 1 : b.call.curFloor) : -1;
    bool privateShown = false, sawOld = false, any = false;

    header(b, "Rooms with unread messages:");
    for (int f = firstFloor; f <= lastFloor && !stopped(b); ++f) privateShown |= listPass(b, f, true, any, sawOld);
    if (longList && sawOld && !stopped(b)) {
        header(b, "No unseen msgs in:");
        bool unused = false;
        for (int f = firstFloor; f <= lastFloor && !stopped(b); ++f) privateShown |= listPass(b, f, false, any, unused);
    }
    if (floors && !longList && !stopped(b)) {
        header(b, "Floors with unread messages:");
        for (int f = 0; f < static_cast<int>(kFloorCount); ++f) {
            if (f == b.call.curFloor) continue;
            bool fresh = false;
            for (int r = 0; validSlot(b, r) && !fresh; ++r)
                fresh = b.roomtab[static_cast<size_t>(r)].floor == f && canSeeRoom(b, r) && roomHasNew(b, r);
            if (fresh) putText(b, floorName(b, f) + "  ");
        }
    }
    atLineStart(b);
    if (privateShown && !(u.userFlags & USER_EXPERT)) showText(b, TEXT_PRIVATE_ROOMS_SHOWN);
    b.call.outputState = OUT_NORMAL;
}

void listMatchingRooms(Board& b, bool downloadOnly, std::string text) {
    enum class Kind { Any, Directory, Plain, Network, NotPublic } kind = Kind::Any;
    // "games]" gives kind Directory and the text "games"; a last character that is no marker stays
    // part of the text.
    if (!text.empty()) {
        switch (text.back()) {
            case ']':
            case ':': kind = Kind::Directory; break;
            case '>': kind = Kind::Plain; break;
            case ')': kind = Kind::Network; break;
            case '*': kind = Kind::NotPublic; break;
            default: break;
        }
        if (kind != Kind::Any) text.pop_back();
    }
    showText(b, downloadOnly ? TEXT_DOWNLOAD_ROOMS_HEADER : TEXT_MATCHING_LIST);
    for (int r = 0; validSlot(b, r) && !stopped(b); ++r) {
        const RoomTabEntry& t = b.roomtab[static_cast<size_t>(r)];
        if (!canSeeRoom(b, r) || containsIgnoreCase(t.name, text) == std::string::npos) continue;
        if (downloadOnly && !(t.flags & ROOM_DOWNLOAD)) continue;
        bool fits = true;
        switch (kind) {
            case Kind::Any: break;
            case Kind::Directory: fits = t.flags & ROOM_DIRECTORY; break;
            case Kind::Plain: fits = roomMarker(t.flags) == '>'; break;
            // A room that is both directory and network carries the marker ':' and is found under
            // Directory, not here.
            case Kind::Network: fits = (t.flags & ROOM_NETWORK) && !(t.flags & ROOM_DIRECTORY); break;
            case Kind::NotPublic: fits = !(t.flags & ROOM_PUBLIC); break;
        }
        if (fits) putText(b, roomEntryText(b, r, true));
    }
    endLine(b);
}

int getRoomName(Board& b, std::string_view prompt, std::string& name) {
    for (;;) {
        if (editLine(b, prompt, name, kRoomNameField, EDIT_KEEP | EDIT_ABORT | EDIT_ECHO) == KEY_ABORTED)
            return KEY_ABORTED;
        name = normalizeSpaces(name);
        size_t q = name.find('?');
        if (q == std::string::npos) return 1;
        // "gam?es" becomes "gam": the rest is dropped, and EDIT_KEEP offers "gam" again on the
        // next turn of the loop.
        name.erase(q);
        atLineStart(b);
        listMatchingRooms(b, false, name);
    }
}

}  // namespace vlmr
