// Moving among rooms: Goto (the next room with unread messages, or a room by name), Skip, Ungoto
// with the call's Goto history, the Mail room shortcut and Forget; and what "unread" means per room.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vlmr {

struct Board;

// What a move does to the room being left.
enum class Marking {
    Goto,  // read up to now: ROOM_SKIPPED cleared, the room known, its roomAge 0
    Skip,  // ROOM_SKIPPED set, nothing else
    None,  // nothing (Forget, moves of the aide and floor commands)
};

// Moves to the room named `name`, or with an empty name to the next room with unread messages (the
// Lobby when none is left). Refusals are told to the caller and leave him where he was. Returns the
// current room afterwards.
int enterRoom(Board& b, std::string_view name, Marking mode);

// The first room from slot 1 up with unread messages that the caller may go to, if there is one.
std::optional<int> nextNewRoom(Board& b, bool sameFloorOnly);
// Room `slot` holds messages the caller has not read.
bool roomHasNew(const Board& b, int slot);

// Back to the room before the last move, its messages as unread as they were; text 6 when the
// history is empty.
void ungoto(Board& b);
// Forgets the current room (after "Confirm") and moves to the base room; text 7 for an unforgettable room.
void forgetRoom(Board& b);

// "Skipped rooms:" and each room skipped during this call, whose skip mark is then cleared.
void showSkippedRooms(Board& b);
// The "%d message%s" line of the current room, with the count of new ones.
void showMessageCount(Board& b);
// One room as the lists show it: the floor name (long form with USER_FLOORNAME), the name with its
// blanks kept together, the marker, "*" for a room that is not public.
std::string roomEntryText(const Board& b, int slot, bool compact);

// The current room counts as read up to now (at logout).
void markCurrentRoomRead(Board& b);

}  // namespace vlmr
