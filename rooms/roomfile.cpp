/*
 * Moves room records between the room file, roombuf and roomtab. roombuf is the working copy of
 * the current room, and roomtab holds a summary of each slot, so that searches need not read the
 * file. loadRoom replaces roombuf without saving it, so changes have to go through storeRoom
 * first, which refreshes the summary and writes the record. checkRoomFile compares file and table,
 * rebuildRoomTab makes the table anew from the file, and createRoomFile starts both.
 */
#include "rooms/roomfile.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include <fmt/format.h>

#include "core/board.h"
#include "core/exit.h"
#include "core/stringutil.h"
#include "core/tablefile.h"
#include "rooms/roomaccess.h"
#include "users/userlog.h"

namespace vlmr {

void readRoom(Board& b, int slot, RoomRecord& rec) {
    std::array<uint8_t, RoomRecord::kSize> bytes{};
    // A file that is not open, a failed seek and a short read all end in a crash, so a caller has
    // no partial record to deal with.
    if (slot < 0 || !b.roomFile || !b.roomFile.seek(static_cast<int64_t>(slot) * RoomRecord::kSize) ||
        !b.roomFile.readExact(bytes))
        crash(CRASH_ROOM_READ);
    rec = RoomRecord::decode(bytes);
}

void writeRoom(Board& b, int slot, const RoomRecord& rec) {
    int64_t offset = static_cast<int64_t>(slot) * RoomRecord::kSize;
    // An offset equal to the file size passes and appends a record, while one beyond it would
    // leave a gap: in a file of 3 records slot 3 passes this test and slot 4 crashes.
    if (slot < 0 || slot >= b.cfg.roomSlots || !b.roomFile || offset > b.roomFile.size()) crash(CRASH_ROOM_WRITE);
    std::array<uint8_t, RoomRecord::kSize> bytes = rec.encode();
    // The flush is part of the test, so that an error in writing buffered data shows here and not
    // at some later call.
    if (!b.roomFile.seek(offset) || !b.roomFile.write(bytes) || !b.roomFile.flush()) crash(CRASH_ROOM_WRITE);
}

void loadRoom(Board& b, int slot) {
    b.call.curRoomNo = slot;
    // Has to come before roomAideHere, which looks at the aides in roombuf.
    readRoom(b, slot, b.call.roombuf);
    // Kept right on every move (Ungoto included), so room-aide rights never outlive the room.
    b.call.isRoomAideHere = roomAideHere(b);
}

void summariseRoom(const RoomRecord& rec, RoomTabEntry& entry) {
    uint32_t newest = 0;
    // msgSlots comes from the record, so it is capped before it bounds the loop over msgList.
    size_t slots = std::min<size_t>(rec.msgSlots, kMsgListSlots);
    for (size_t i = 0; i < slots; ++i) newest = std::max(newest, rec.msgList[i].msgNo);
    entry.newestMsgNo = newest;
    entry.floor = rec.floor;
    entry.netRole = rec.netRole;
    entry.lastNetMsgNo = rec.lastNetMsgNo;
    entry.name = rec.name;
    // A free slot gets id 0, whatever its record still holds.
    entry.roomId = rec.inUse() ? rec.roomId : 0;
    // ROOM_SKIPPED belongs to the table entry: it is kept from there and ignored in the record, so
    // storing a room does not change the mark.
    entry.flags = static_cast<uint16_t>((rec.flags & ~ROOM_SKIPPED) | (entry.flags & ROOM_SKIPPED));
}

void updateRoomTab(Board& b) {
    int slot = b.call.curRoomNo;
    if (slot < 0 || static_cast<size_t>(slot) >= b.roomtab.size()) return;
    summariseRoom(b.call.roombuf, b.roomtab[slot]);
}

void storeRoom(Board& b) {
    updateRoomTab(b);
    // updateRoomTab passes over a slot outside roomtab, but writeRoom crashes on one outside the
    // configured slots.
    writeRoom(b, b.call.curRoomNo, b.call.roombuf);
}

std::optional<int> findRoom(const Board& b, std::string_view name) {
    for (size_t r = 0; r < b.roomtab.size(); ++r)
        if ((b.roomtab[r].flags & ROOM_INUSE) && equalsIgnoreCase(b.roomtab[r].name, name)) return static_cast<int>(r);
    return std::nullopt;
}

std::optional<int> findRoomPartial(const Board& b, std::string_view text, bool wantUnique) {
    std::optional<int> first, exact;
    int count = 0;
    for (size_t r = 0; r < b.roomtab.size(); ++r) {
        const RoomTabEntry& t = b.roomtab[r];
        // Unlike findRoom, this looks only at rooms the caller can see, so the answer depends on
        // who is calling.
        if (!(t.flags & ROOM_INUSE) || !canSeeRoom(b, static_cast<int>(r))) continue;
        if (containsIgnoreCase(t.name, text) == std::string::npos) continue;
        if (!first) first = static_cast<int>(r);
        // A name that contains the text and is just as long equals it apart from case.
        if (!exact && t.name.size() == text.size()) exact = static_cast<int>(r);
        ++count;
    }
    // For "Chess" and "Chess problems" with wantUnique, "chess" counts 2 and exact gives the
    // first; "ches" also counts 2 but has no exact match, so the answer is none.
    if (!wantUnique || count == 1) return first;
    return exact;
}

std::optional<int> freeRoomSlot(const Board& b) {
    for (size_t r = 0; r < b.roomtab.size(); ++r)
        if (!(b.roomtab[r].flags & ROOM_INUSE)) return static_cast<int>(r);
    return std::nullopt;
}

uint16_t newRoomId(Board& b) {
    // Added in 32 bits so that the sum cannot wrap round to 0. The last id given out is 0x7FFF;
    // the call after it crashes.
    uint32_t next = static_cast<uint32_t>(b.cfg.lastRoomId) + 1;
    if (next >= 0x8000) crash(CRASH_ROOM_ID_OVERFLOW);
    b.cfg.lastRoomId = static_cast<uint16_t>(next);
    return b.cfg.lastRoomId;
}

char roomMarker(uint16_t flags) {
    bool dir = flags & ROOM_DIRECTORY, net = flags & ROOM_NETWORK;
    if (dir) return net ? ':' : ']';
    return net ? ')' : '>';
}

void checkRoomBuffer(Board& b) {
    auto tabName = [&](int slot) -> std::string {
        // A slot outside roomtab is compared as an empty name instead of being indexed.
        return slot >= 0 && static_cast<size_t>(slot) < b.roomtab.size() ? b.roomtab[slot].name : std::string();
    };
    std::string current = tabName(b.call.curRoomNo), mail = tabName(MAIL);
    if (b.call.roombuf.name != current || mail != kMailRoomName) {
        // The cast to a signed byte turns a port of 255 into -1, which makes the name
        // "crash-1.foo".
        std::string name = fmt::format("crash{}.foo", static_cast<int>(static_cast<int8_t>(b.cfg.comPort)));
        File f = openFile(name, "at", Share::None);
        // The record is optional: the crash follows even when the file does not open.
        if (f) f.write(fmt::format("roombuf={} tab={}= mail tab={}=\n", b.call.roombuf.name, current, mail));
        crash(CRASH_ROOM_BUFFER);
    }
    checkUserNames(b);
}

namespace {

RoomRecord fixedRoom(Board& b, const char* name, uint16_t flags) {
    RoomRecord r;
    r.roomId = newRoomId(b);
    r.name = name;
    r.flags = flags;
    // roomAideHere compares these entries with log slots, and 0 is a real slot, so an empty place
    // needs its own value.
    r.roomAides = {kNoRoomAide, kNoRoomAide, kNoRoomAide};
    // The configured size is held to 64 to 256: 20 becomes 64, and 1000 becomes 256.
    r.msgSlots = static_cast<uint16_t>(std::clamp<int>(b.cfg.newRoomMaxMsgs, 64, 256));
    return r;
}

}  // namespace

Status checkRoomFile(const Board& b) {
    const int64_t needed = int64_t{b.cfg.roomSlots} * static_cast<int64_t>(RoomRecord::kSize);
    if (!b.roomFile) return Status::error(fmt::format("{}: not open", kRoomFile));
    // The size must be exact here, while rebuildRoomTab accepts bytes beyond the configured
    // records.
    if (b.roomFile.size() != needed)
        return Status::error(fmt::format("{}: {} bytes, but its {} rooms are {} bytes: it is damaged or cut short",
                                         kRoomFile, b.roomFile.size(), b.cfg.roomSlots, needed));
    // Tested before the loop, which indexes roomtab with each configured slot.
    if (b.roomtab.size() != b.cfg.roomSlots)
        return Status::error(
            fmt::format("{}: {} rooms in the room table for {} slots", kTableFile, b.roomtab.size(), b.cfg.roomSlots));
    File& f = const_cast<File&>(b.roomFile);  // reading moves only the file position
    std::array<uint8_t, RoomRecord::kSize> bytes{};
    for (int slot = 0; slot < b.cfg.roomSlots; ++slot) {
        if (!f.seek(int64_t{slot} * static_cast<int64_t>(RoomRecord::kSize)) || !f.readExact(bytes))
            return Status::fromErrno(kRoomFile);
        RoomRecord rec = RoomRecord::decode(bytes);
        // Starts as a copy of the table entry so that summariseRoom keeps its ROOM_SKIPPED; a
        // skipped room would otherwise count as a disagreement.
        RoomTabEntry summary = b.roomtab[slot];
        summariseRoom(rec, summary);
        const RoomTabEntry& tab = b.roomtab[slot];
        if (summary.name != tab.name || summary.flags != tab.flags || summary.roomId != tab.roomId)
            return Status::error(fmt::format("{} and {} disagree at room {}: the file holds \"{}\", the table \"{}\"",
                                             kRoomFile, kTableFile, slot, printable(rec.name), printable(tab.name)));
        // Printable ASCII passes, 20h to 7Eh. Bytes from 80h up fail whether char is signed (below
        // 20h) or unsigned (above 7Eh).
        for (char c : rec.name)
            if (c < 0x20 || c > 0x7E)
                return Status::error(fmt::format("{}: the name of room {} holds byte {:02X}h", kRoomFile, slot,
                                                 static_cast<uint8_t>(c)));
    }
    if (!(b.roomtab[MAIL].flags & ROOM_INUSE) || b.roomtab[MAIL].name != kMailRoomName)
        return Status::error(
            fmt::format("{}: room 1 is \"{}\", not the Mail room", kRoomFile, printable(b.roomtab[MAIL].name)));
    return {};
}

Status createRoomFile(Board& b) {
    if (fileExists(kRoomFile)) return Status::error(fmt::format("{} exists already", kRoomFile));
    // newRoomFile draws ids and replaces roomtab before anything is on disk, so both are kept here
    // and put back when either step fails.
    uint16_t savedId = b.cfg.lastRoomId;
    std::vector<RoomTabEntry> savedTab = b.roomtab;
    std::vector<uint8_t> bytes;
    Status made = newRoomFile(b, bytes);
    if (made.ok()) made = writeFileAtomically(kRoomFile, bytes);
    if (!made.ok()) {
        b.cfg.lastRoomId = savedId;
        b.roomtab = std::move(savedTab);
    }
    return made;
}

Status newRoomFile(Board& b, std::vector<uint8_t>& bytes) {
    // Refused before an id is drawn. With fewer than 3 slots the fixed rooms below would be
    // written outside the vector.
    if (b.cfg.roomSlots < 3 || b.cfg.roomSlots > kMaxRoomSlots)
        return Status::error(fmt::format("{} room slots: there must be 3 to {}", b.cfg.roomSlots, kMaxRoomSlots));
    std::vector<RoomRecord> rooms(b.cfg.roomSlots);
    // The order of the calls sets the ids: with lastRoomId at 0 the Lobby gets 1, Mail 2 and Aide
    // 3.
    rooms[LOBBY] = fixedRoom(b, "Lobby", ROOM_INUSE | ROOM_PUBLIC | ROOM_PERM);
    rooms[MAIL] = fixedRoom(b, kMailRoomName, ROOM_INUSE | ROOM_PUBLIC | ROOM_PERM);
    // The Aide room is not public: aides get in by the access rules, nobody else sees it.
    rooms[AIDE] = fixedRoom(b, "Aide", ROOM_INUSE | ROOM_PERM);

    bytes.clear();
    for (const RoomRecord& r : rooms) {
        auto enc = r.encode();
        bytes.insert(bytes.end(), enc.begin(), enc.end());
    }
    b.roomtab.assign(b.cfg.roomSlots, RoomTabEntry{});
    for (size_t i = 0; i < rooms.size(); ++i) summariseRoom(rooms[i], b.roomtab[i]);
    return {};
}

Status rebuildRoomTab(Board& b) {
    if (!b.roomFile) return Status::error(fmt::format("{} is not open", kRoomFile));
    if (b.cfg.roomSlots < 3 || b.cfg.roomSlots > kMaxRoomSlots)
        return Status::error(fmt::format("{} room slots: there must be 3 to {}", b.cfg.roomSlots, kMaxRoomSlots));
    // The division drops an incomplete record at the end; with enough whole ones readRoom does not
    // meet the end of the file and crash.
    int64_t whole = b.roomFile.size() / static_cast<int64_t>(RoomRecord::kSize);
    if (whole < b.cfg.roomSlots)
        return Status::error(
            fmt::format("{} is cut short: {} whole records of the {} configured", kRoomFile, whole, b.cfg.roomSlots));

    // Built aside, so that an error return leaves b.roomtab as it was. The entries start blank, so
    // skip marks are not carried over.
    std::vector<RoomTabEntry> tab(b.cfg.roomSlots);
    uint16_t highest = 0;
    for (int r = 0; r < b.cfg.roomSlots; ++r) {
        RoomRecord rec;
        readRoom(b, r, rec);
        summariseRoom(rec, tab[r]);
        if (rec.inUse()) highest = std::max(highest, rec.roomId);
    }
    if (!(tab[MAIL].flags & ROOM_INUSE) || tab[MAIL].name != kMailRoomName)
        return Status::error(fmt::format("{}: room 1 is \"{}\", not the Mail room", kRoomFile, tab[MAIL].name));
    b.roomtab = std::move(tab);
    // Raised but not lowered: 12 in the table and 15 in the file give 15, and a higher table value
    // stays, so newRoomId does not hand out an id already in use.
    b.cfg.lastRoomId = std::max(b.cfg.lastRoomId, highest);
    return {};
}

}  // namespace vlmr
