// Who may see and enter which room: the caller's roomAccess entries against the room ids of roomtab,
// the room kinds (public, private with a password, exclusive) and the per-call refresh of access.
#pragma once

#include <string_view>

namespace vlmr {

struct Board;

// The room is in use and the caller is a sysop or knows its current instance (not forgotten).
bool canSeeRoom(const Board& b, int slot);
// The room is in use and the caller's entry is its id with the forgotten mark.
bool isForgotten(const Board& b, int slot);

enum class RoomEntry {
    Enter,        // the caller may go in
    AskPassword,  // a private room named in full: ask "password" and check it with checkRoomPassword
    Refuse,       // text 84 with the name, as for a room that does not exist
};

// The access tests for entering `slot`; `namedInFull` when the caller typed the room's whole name.
RoomEntry roomEntryRule(Board& b, int slot, bool namedInFull);

// The password of private room `slot` against what the caller typed. A clear-text password from an
// older file that matched is replaced by its hash in the room file (and in roombuf) at once.
bool checkRoomPassword(Board& b, int slot, std::string_view typed);

// On entering `slot`: a room new to the caller (or forgotten) becomes known, all its messages new.
void markRoomKnown(Board& b, int slot);

// The per-call refresh of the caller's roomAccess and roomAge against roomtab, for a logged-in caller
// or for one who is not (call.loggedIn decides).
void refreshRoomAccess(Board& b);

// The caller has USER_ROOMAIDE and is listed among the current room's room aides.
bool roomAideHere(const Board& b);

}  // namespace vlmr
