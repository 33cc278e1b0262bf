// The lists through which messages are reached: a room's message list (`msgList`, the newest in its
// last used slot) and a caller's mailbox (the 64 entries of `mailNo` and `mailSector`).
#pragma once

#include <cstddef>
#include <cstdint>

#include "formats/msgpointer.h"
#include "formats/roomrecord.h"
#include "formats/userrecord.h"

namespace vlmr {

// The slots of `room`'s list in use: msgSlots, kept within 1..256 for a damaged record.
size_t listSlots(const RoomRecord& room);

// Appends `p` as the newest entry: entries 1 .. msgSlots - 1 move down one and entry 0 is dropped.
void addToRoomList(RoomRecord& room, MsgPointer p);
// Removes entry `i`: entries 0 .. i - 1 move up one, entry 0 becomes empty.
void removeFromRoomList(RoomRecord& room, size_t i);
// Gives the list `slots` slots (1..256): the newest entries stay in its last slots, where new ones are
// added, as many of them as fit.
void resizeRoomList(RoomRecord& room, uint16_t slots);

MsgPointer mailboxEntry(const UserRecord& rec, size_t i);
// Removes every entry below `lowest` (the mail base's oldest number) that is not empty, later entries
// moving down; stops at the first empty entry. True when a free entry remains before entry 63.
bool purgeMailbox(UserRecord& rec, uint32_t lowest);
// Puts `p` into the first entry that is empty or below `lowest`, else over entry 63.
void putInMailbox(UserRecord& rec, uint32_t lowest, MsgPointer p);
// Removes entry `i`: entries i + 1 .. 63 move down one, entry 63 becomes empty.
void removeFromMailbox(UserRecord& rec, size_t i);
// The Mail room's list as the caller's mailbox: entries 0..63 from it, the rest empty.
void copyMailboxToList(RoomRecord& mailRoom, const UserRecord& rec);

}  // namespace vlmr
