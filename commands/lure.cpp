/*
 * Grants or withdraws one account's access to one room: the account is picked first, the room is
 * asked for only when the call names none, and nothing is written before the confirmation.
 */
#include "commands/lure.h"

#include "commands/askroom.h"
#include "commands/pickuser.h"
#include "core/board.h"
#include "term/input.h"
#include "term/output.h"
#include "users/userlog.h"

namespace vlmr {

void lureUser(Board& b, int roomSlot, bool lure) {
    UserRecord rec;
    int slot = pickUser(b, rec);
    if (slot < 0) return;
    if (roomSlot < 0) roomSlot = askRoom(b);
    // The slot indexes both the room table and the record's roomAccess array, so it must lie
    // inside both.
    if (roomSlot < 0 || static_cast<size_t>(roomSlot) >= b.roomtab.size() ||
        static_cast<size_t>(roomSlot) >= kRoomStateSlots)
        return;
    const RoomTabEntry& room = b.roomtab[roomSlot];
    if (lure)
        printOutLine(b, "Lure %s to %s", rec.userName, room.name);
    else
        printOutLine(b, "Unlure %s from %s", rec.userName, room.name);
    if (askYesNo(b, false, "Confirm") != 1) return;
    uint16_t access = lure ? room.roomId : 0;
    rec.roomAccess[roomSlot] = access;
    writeUser(b, rec, slot);
    // The logged-in caller's own record is written again at logout: it must carry the change too.
    if (b.call.loggedIn && slot == b.call.curLogSlot) b.call.curUser.roomAccess[roomSlot] = access;
}

}  // namespace vlmr
