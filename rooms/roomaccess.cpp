/*
 * Decides what the caller may see and enter by comparing the id in curUser.roomAccess with the id
 * roomtab has for the same slot. As the entry is an id and not a plain yes, it stops matching when
 * the slot gets a room with another id. refreshRoomAccess brings the entries up to date for a
 * call, roomEntryRule and checkRoomPassword decide about entry, and markRoomKnown records it.
 */
#include "rooms/roomaccess.h"

#include <algorithm>

#include "core/board.h"
#include "core/password.h"
#include "rooms/roomfile.h"

namespace vlmr {

namespace {

// Both limits are needed, since callers use the same slot to index roomAccess and roomAge, and
// roomtab may have another length than those.
const RoomTabEntry* tabEntry(const Board& b, int slot) {
    if (slot < 0 || static_cast<size_t>(slot) >= b.roomtab.size() || static_cast<size_t>(slot) >= kRoomStateSlots)
        return nullptr;
    return &b.roomtab[slot];
}

bool isSysop(const Board& b) { return (b.call.curUser.userFlags & USER_SYSOP) != 0; }
bool isAide(const Board& b) { return (b.call.curUser.userFlags & USER_AIDE) != 0; }

// A password that can be given at the prompt: a hash, or clear text of at least 4 characters.
bool passwordUsable(std::string_view stored) { return isPasswordHash(stored) || stored.size() >= 4; }

}  // namespace

bool canSeeRoom(const Board& b, int slot) {
    const RoomTabEntry* t = tabEntry(b, slot);
    if (!t || !(t->flags & ROOM_INUSE)) return false;
    return isSysop(b) || b.call.curUser.roomAccess[slot] == t->roomId;
}

bool isForgotten(const Board& b, int slot) {
    const RoomTabEntry* t = tabEntry(b, slot);
    if (!t || !(t->flags & ROOM_INUSE)) return false;
    return b.call.curUser.roomAccess[slot] == (t->roomId | ROOMACCESS_FORGOTTEN);
}

RoomEntry roomEntryRule(Board& b, int slot, bool namedInFull) {
    const RoomTabEntry* t = tabEntry(b, slot);
    if (!t || !(t->flags & ROOM_INUSE)) return RoomEntry::Refuse;
    const UserRecord& u = b.call.curUser;
    // The Aide room is the aides' own: for anybody else it does not exist.
    if (slot == AIDE) return isAide(b) ? RoomEntry::Enter : RoomEntry::Refuse;
    // This test and the next come before the sysop test, so they bind a sysop as well.
    if ((t->flags & ROOM_REGONLY) && !(u.userFlags & USER_REGISTERED)) return RoomEntry::Refuse;
    if ((t->flags & ROOM_LOGGEDONLY) && !b.call.loggedIn) return RoomEntry::Refuse;
    if (t->flags & ROOM_PUBLIC) return RoomEntry::Enter;
    if (isSysop(b) || u.roomAccess[slot] == t->roomId) return RoomEntry::Enter;
    if (!namedInFull) return RoomEntry::Refuse;
    // summariseRoom copies no password into roomtab, so the record itself has to be read.
    RoomRecord rec;
    readRoom(b, slot, rec);
    return passwordUsable(rec.password) ? RoomEntry::AskPassword : RoomEntry::Refuse;
}

bool checkRoomPassword(Board& b, int slot, std::string_view typed) {
    RoomRecord rec;
    bool current = slot == b.call.curRoomNo;
    // roombuf may be ahead of the file; writing back the file's older record would lose its
    // changes.
    if (current)
        rec = b.call.roombuf;
    else
        readRoom(b, slot, rec);
    if (!passwordUsable(rec.password)) return false;
    PasswordCheck c = checkPassword(rec.password, typed);
    if (c.match && c.needsRehash) {
        rec.password = hashPassword(typed);
        writeRoom(b, slot, rec);
        // Without this the next storeRoom would put the clear text back into the file.
        if (current) b.call.roombuf.password = rec.password;
    }
    return c.match;
}

void markRoomKnown(Board& b, int slot) {
    const RoomTabEntry* t = tabEntry(b, slot);
    if (!t) return;
    UserRecord& u = b.call.curUser;
    // A forgotten entry differs from the bare id by its mark, so it is renewed here too.
    if (u.roomAccess[slot] != t->roomId) {
        u.roomAccess[slot] = t->roomId;
        u.roomAge[slot] = ROOMAGE_NEVER;
    }
}

void refreshRoomAccess(Board& b) {
    UserRecord& u = b.call.curUser;
    bool registered = u.userFlags & USER_REGISTERED;
    for (size_t r = 0; r < kRoomStateSlots; ++r) {
        const RoomTabEntry* t = r < b.cfg.roomSlots ? tabEntry(b, static_cast<int>(r)) : nullptr;
        if (!t || !(t->flags & ROOM_INUSE)) {
            u.roomAccess[r] = 0;
            u.roomAge[r] = ROOMAGE_NEVER;
            continue;
        }
        bool isPublic = t->flags & ROOM_PUBLIC;
        // Compared without the forgotten mark, so a room the caller has forgotten stays forgotten
        // as long as its id is the same.
        uint16_t known = u.roomAccess[r] & static_cast<uint16_t>(~ROOMACCESS_FORGOTTEN);
        if (!b.call.loggedIn) {
            u.roomAge[r] = ROOMAGE_NEVER;
            bool closed = (t->flags & ROOM_REGONLY) && (t->flags & ROOM_LOGGEDONLY);
            // A room that fails this test keeps the entry it had; its age is reset all the same.
            if (isPublic && !closed) u.roomAccess[r] = t->roomId;
        } else if (isPublic && (!(t->flags & ROOM_REGONLY) || registered)) {
            if (known != t->roomId) {
                u.roomAccess[r] = t->roomId;
                u.roomAge[r] = 1;
            }
        } else if (known != t->roomId || (r == AIDE && !isAide(b))) {
            // An entry of 12 for a private slot that now holds id 40 is cleared, so the right to
            // the old room does not open the new one. The Aide room's entry goes as well when the
            // caller is no aide.
            u.roomAccess[r] = 0;
            u.roomAge[r] = ROOMAGE_NEVER;
        }
    }
}

bool roomAideHere(const Board& b) {
    const UserRecord& u = b.call.curUser;
    if (!(u.userFlags & USER_ROOMAIDE)) return false;
    const auto& aides = b.call.roombuf.roomAides;
    return std::find(aides.begin(), aides.end(), static_cast<uint16_t>(b.call.curLogSlot)) != aides.end();
}

}  // namespace vlmr
