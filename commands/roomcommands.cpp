// The handlers of the room and floor commands: lists, Ungoto, Forget, and the "!" floor commands.
#include <fmt/printf.h>

#include "commands/handlers.h"
#include "commands/messagesteps.h"
#include "core/board.h"
#include "core/stringutil.h"
#include "core/textnumbers.h"
#include "rooms/floors.h"
#include "rooms/roomaccess.h"
#include "rooms/roomfile.h"
#include "rooms/roomlists.h"
#include "rooms/roomnav.h"
#include "term/input.h"
#include "term/output.h"
#include "text/commandcodes.h"
#include "text/textresource.h"

namespace vlmr {

namespace {

// Codes of the room lists and the floor commands.
constexpr size_t kFloorNameField = 20;

// Goto floor and Skip floor: the next floor up with unread messages, else floor 0.
void nextFloor(Board& b, Marking mode) {
    // Only floors above the current one are tried and the search does not wrap, so target ends as
    // 0 or as a number above from. From floor 2, with floor 3 unnamed and unread messages on floor
    // 4, target becomes 4.
    Call& call = b.call;
    const int from = call.curFloor;
    printOut(b, " %s floor, Goto ", floorName(b, from));
    int target = 0;
    for (int f = from + 1; f < static_cast<int>(kFloorCount) && target == 0; ++f) {
        if (floorName(b, f).empty()) continue;
        // The probe for unread rooms runs with curFloor set to the candidate, so every try
        // overwrites it. The assignment after the loop is therefore needed on both outcomes, found
        // or not.
        call.curFloor = static_cast<uint8_t>(f);
        if (nextNewRoom(b, true)) target = f;
    }
    call.curFloor = static_cast<uint8_t>(target);
    printOut(b, "%s floor", floorName(b, target));
    // Target can equal from only when both are 0. In that case there is no other floor to go to
    // and the caller is taken to the base room instead.
    if (target != from) {
        printOut(b, ", ");
        // The move sets curFloor from the room reached; it starts from the floor chosen.
        enterRoom(b, "", mode);
    } else if (from == 0) {
        endLine(b);
        enterRoom(b, b.cfg.baseRoomName, mode);
    }
    atLineStart(b);
}

// An unknown floor and a known floor without a room give the same message, and the caller stays
// where he is. Otherwise he enters the floor's first room by its name, and mode decides how the
// room left is treated.
void gotoNamedFloor(Board& b, const std::string& typed, Marking mode) {
    std::optional<int> f = findFloor(b, typed, true);
    std::optional<int> r = f ? firstRoomOnFloor(b, *f) : std::nullopt;
    if (!r) {
        showText(b, TEXT_NO_SUCH_FLOOR, typed);
        return;
    }
    enterRoom(b, b.roomtab[static_cast<size_t>(*r)].name, mode);
}

void forgetFloor(Board& b) {
    if (askYesNo(b, false, "\fForget all rooms on this floor") != 1) return;
    UserRecord& u = b.call.curUser;
    // The first three rooms are passed over, and the second bound keeps r inside the per-user room
    // arrays. Rooms on other floors, unused slots and unforgettable rooms keep their state.
    for (size_t r = 3; r < b.roomtab.size() && r < kRoomStateSlots; ++r) {
        const RoomTabEntry& t = b.roomtab[r];
        if (!(t.flags & ROOM_INUSE) || t.floor != b.call.curFloor || (t.flags & ROOM_UNFORGETTABLE)) continue;
        // The room id stays in the entry next to the forgotten bit. The entry then no longer
        // equals the plain id, which is the test listUsersInRoom uses.
        u.roomAccess[r] = static_cast<uint16_t>(t.roomId | ROOMACCESS_FORGOTTEN);
        u.roomAge[r] = 0;
    }
    // The current room may be one of those just forgotten, so the caller is moved to the base
    // room, with no marking.
    enterRoom(b, b.cfg.baseRoomName, Marking::None);
}

void createFloorCommand(Board& b, const std::string& name) {
    if (name.empty()) {
        showText(b, TEXT_EMPTY_FLOOR_NAME);
    } else if (findFloor(b, name, false)) {
        showText(b, TEXT_FLOOR_NAME_CONTAINED, name);
    } else {
        createFloor(b, name);
    }
}

void renameFloor(Board& b, const std::string& name) {
    if (name.empty()) {
        showText(b, TEXT_EMPTY_FLOOR_NAME);
        return;
    }
    std::optional<int> f = findFloor(b, name, true);
    if (!f) {
        showText(b, TEXT_NO_FLOOR_TO_RENAME, name);
        return;
    }
    std::string fresh;
    // An abort or an empty answer leaves the old name in place.
    if (askString(b, "new name", fresh, kFloorNameField, true) < 0 || fresh.empty()) return;
    std::optional<int> g = findFloor(b, fresh, false);
    // A match on the floor being renamed is allowed, so its own name can be respelled; only a
    // match on another floor is refused.
    if (g && g != f) {
        showText(b, TEXT_FLOOR_NAME_USED, fresh);
        return;
    }
    b.floorNames[static_cast<size_t>(*f)] = fresh;
    saveFloors(b);
}

void deleteFloor(Board& b, const std::string& name) {
    if (name.empty()) {
        showText(b, TEXT_EMPTY_FLOOR_NAME);
        return;
    }
    std::optional<int> found = findFloor(b, name, true);
    if (!found) {
        showText(b, TEXT_NO_FLOOR_TO_DELETE, name);
        return;
    }
    const int f = *found;
    // 1 deletes the rooms, 0 keeps them, and a negative answer leaves before anything has changed.
    int rooms = askYesNo(b, true, "Delete all rooms");
    if (rooms < 0) return;
    // The notice must be built here, while the floor still has its name; the next statement clears
    // it.
    std::string notice = fmt::sprintf("Floor %s deleted by %s", floorName(b, f), b.call.curUser.userName);
    // An empty name marks a floor as unused: nextFloor skips such floors.
    b.floorNames[static_cast<size_t>(f)].clear();
    saveFloors(b);
    if (rooms == 1) notice += ", rooms deleted";
    const int here = b.call.curRoomNo;
    for (size_t r = 0; r < b.roomtab.size() && r < kRoomStateSlots; ++r) {
        const RoomTabEntry& t = b.roomtab[r];
        if (!(t.flags & ROOM_INUSE) || t.floor != f) continue;
        RoomRecord rec;
        readRoom(b, static_cast<int>(r), rec);
        // Only rooms above AIDE without ROOM_PERM are deleted. The others move to floor 0 even
        // when deletion was chosen, since their floor is gone.
        if (rooms == 1 && !(t.flags & ROOM_PERM) && r > static_cast<size_t>(AIDE)) {
            notice += ", " + rec.name;
            // The slot is overwritten with a blank record and a blank table entry but not removed,
            // so the other rooms keep their numbers.
            RoomRecord empty;
            writeRoom(b, static_cast<int>(r), empty);
            b.roomtab[r] = RoomTabEntry{};
        } else {
            rec.floor = 0;
            // The record and its summary in roomtab are updated together; the floor loops here
            // read only the summary.
            writeRoom(b, static_cast<int>(r), rec);
            summariseRoom(rec, b.roomtab[r]);
        }
    }
    // The current room's record may have changed under it.
    loadRoom(b, here);
    // If the current room was itself deleted, the Lobby takes its place, so that the call does not
    // go on in an unused slot.
    if (!(b.roomtab[static_cast<size_t>(here)].flags & ROOM_INUSE)) loadRoom(b, LOBBY);
    postSystemNotice(b, AIDE, notice);
    if (b.call.curFloor == f) enterRoom(b, b.cfg.baseRoomName, Marking::None);
}

}  // namespace

void roomListCommand(Board& b, int code) {
    if (code == CMD_MATCHING_ROOMS) {
        listMatchingRooms(b, false, normalizeSpaces(b.call.menuArg));
    } else {
        // Any code other than the matching and the short list gives the long list.
        listKnownRooms(b, code == CMD_KNOWN_ROOMS ? KnownList::Short : KnownList::Long);
    }
}

void ungotoCommand(Board& b, int) {
    atLineStart(b);
    ungoto(b);
}

void forgetCommand(Board& b, int code) {
    atLineStart(b);
    if (code == CMD_FORGOTTEN_ROOMS)
        listKnownRooms(b, KnownList::Forgotten);
    else if (code == CMD_FORGET_ROOM)
        forgetRoom(b);
}

void floorCommand(Board& b, int code) {
    std::string arg = normalizeSpaces(b.call.menuArg);
    switch (code) {
        case CMD_GOTO_FLOOR: nextFloor(b, Marking::Goto); break;
        case CMD_SKIP_FLOOR: nextFloor(b, Marking::Skip); break;
        case CMD_GOTO_NAMED_FLOOR: gotoNamedFloor(b, arg, Marking::Goto); break;
        // The room left is skipped, not marked read; then as Goto to the named floor.
        case CMD_SKIP_TO_FLOOR: gotoNamedFloor(b, arg, Marking::Skip); break;
        case CMD_FORGET_FLOOR: forgetFloor(b); break;
        case CMD_CREATE_FLOOR: createFloorCommand(b, arg); break;
        case CMD_RENAME_FLOOR: renameFloor(b, arg); break;
        case CMD_DELETE_FLOOR: deleteFloor(b, arg); break;
        default: notAvailable(b); break;
    }
}

}  // namespace vlmr
