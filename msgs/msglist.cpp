/*
 * Shifts arrays of message pointers in place. A room list is packed against its last used slot, so
 * adding drops slot 0; a mailbox is packed from entry 0 and ends at its first zero number. Mailbox
 * entries are moved as pairs, because the record keeps numbers and sectors in two parallel arrays.
 */
#include "msgs/msglist.h"

#include <algorithm>

namespace vlmr {

size_t listSlots(const RoomRecord& room) { return std::clamp<size_t>(room.msgSlots, 1, kMsgListSlots); }

void addToRoomList(RoomRecord& room, MsgPointer p) {
    const size_t n = listSlots(room);
    // With one slot this range is empty, and the new entry simply replaces the old one.
    std::move(room.msgList.begin() + 1, room.msgList.begin() + static_cast<std::ptrdiff_t>(n), room.msgList.begin());
    room.msgList[n - 1] = p;
}

void removeFromRoomList(RoomRecord& room, size_t i) {
    if (i >= kMsgListSlots) return;
    // Source and target overlap, so the copy runs from the high end; for i = 0 nothing moves.
    std::move_backward(room.msgList.begin(), room.msgList.begin() + static_cast<std::ptrdiff_t>(i),
                       room.msgList.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    room.msgList[0] = MsgPointer{};
}

MsgPointer mailboxEntry(const UserRecord& rec, size_t i) { return MsgPointer{rec.mailNo[i], rec.mailSector[i]}; }

namespace {

void setMailboxEntry(UserRecord& rec, size_t i, MsgPointer p) {
    rec.mailNo[i] = p.msgNo;
    rec.mailSector[i] = p.sector;
}

}  // namespace

void removeFromMailbox(UserRecord& rec, size_t i) {
    for (size_t j = i; j + 1 < kMailboxSlots; ++j) setMailboxEntry(rec, j, mailboxEntry(rec, j + 1));
    setMailboxEntry(rec, kMailboxSlots - 1, MsgPointer{});
}

bool purgeMailbox(UserRecord& rec, uint32_t lowest) {
    size_t i = 0;
    while (i < kMailboxSlots && rec.mailNo[i] != 0) {
        if (rec.mailNo[i] < lowest)
            removeFromMailbox(rec, i);  // the entry that moves into its place is tested next
        else
            ++i;
    }
    // Here i counts the kept entries; with 63 kept only the last entry is free, which counts as
    // full.
    return i < kMailboxSlots - 1;
}

void putInMailbox(UserRecord& rec, uint32_t lowest, MsgPointer p) {
    size_t i = 0;
    while (i < kMailboxSlots - 1 && rec.mailNo[i] != 0 && rec.mailNo[i] >= lowest) ++i;
    setMailboxEntry(rec, i, p);
}

void copyMailboxToList(RoomRecord& mailRoom, const UserRecord& rec) {
    mailRoom.msgList.fill(MsgPointer{});
    for (size_t i = 0; i < kMailboxSlots; ++i) mailRoom.msgList[i] = mailboxEntry(rec, i);
}

void resizeRoomList(RoomRecord& room, uint16_t slots) {
    size_t oldSlots = listSlots(room);
    size_t newSlots = std::clamp<size_t>(slots, 1, kMsgListSlots);
    size_t keep = std::min(oldSlots, newSlots);
    std::array<MsgPointer, kMsgListSlots> list{};
    // Going from 4 to 6 slots, old entries 0..3 land in 2..5; from 6 to 4, old 2..5 land in 0..3.
    std::copy_n(room.msgList.begin() + static_cast<std::ptrdiff_t>(oldSlots - keep), keep,
                list.begin() + static_cast<std::ptrdiff_t>(newSlots - keep));
    room.msgList = list;
    room.msgSlots = static_cast<uint16_t>(newSlots);
}

}  // namespace vlmr
