/*
 * Turns a typed room name into a slot number, asking until a name fits or the caller gives up.
 * askRoom() loops over the prompt; a "?" runs listRoomNames() and brings the question back.
 */
#include "commands/askroom.h"

#include "core/board.h"
#include "core/stringutil.h"
#include "core/textnumbers.h"
#include "rooms/roomaccess.h"
#include "rooms/roomfile.h"
#include "term/input.h"
#include "term/output.h"
#include "text/textresource.h"

namespace vlmr {

void listRoomNames(Board& b) {
    atLineStart(b);
    for (size_t r = 0; r < b.roomtab.size() && b.call.outputState == OUT_NORMAL; ++r) {
        const RoomTabEntry& t = b.roomtab[r];
        if (!canSeeRoom(b, static_cast<int>(r))) continue;
        putText(b, t.name + roomMarker(t.flags) + "  ");
    }
    // A caller who stops the list ends only the list; the stop must not carry over into later
    // output.
    b.call.outputState = OUT_NORMAL;
    endLine(b);
}

int askRoom(Board& b) {
    std::string typed;
    for (;;) {
        if (editLine(b, "room", typed, kRoomNameField, EDIT_KEEP | EDIT_ABORT | EDIT_ECHO) == KEY_ABORTED)
            return KEY_ABORTED;
        typed = normalizeSpaces(typed);
        size_t ask = typed.find('?');
        if (ask != std::string::npos) {
            // Cuts from the "?" on, so "ma?" leaves "ma" in the field for the next round.
            typed.erase(ask);
            listRoomNames(b);
            continue;
        }
        if (typed.empty()) return KEY_ABORTED;
        if (std::optional<int> slot = findRoomPartial(b, typed, true)) return *slot;
        showText(b, TEXT_ROOM_NOT_FOUND);
        typed.clear();
    }
}

}  // namespace vlmr
