/*
 * Keeps three views of the accounts in step: the fixed-size records of the log file, addressed by
 * slot; b.usernames, the names by slot; and b.logtab, the slots in order of recent activity. A
 * lookup leaves the position of its hit in b.call.foundLogTabIdx, and moveToFront,
 * updateLogTabFlags and deleteUser work on that position, so the right account must have been
 * found or made before them. makeUser recycles a slot from the far end of logtab. rebuildLogTab
 * derives both tables from the records, and checkUserLog tests that all three agree.
 */
#include "users/userlog.h"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "core/board.h"
#include "core/dates.h"
#include "core/exit.h"
#include "core/password.h"
#include "core/stringutil.h"
#include "core/tablefile.h"
#include "formats/bytes.h"
#include "formats/roomrecord.h"

namespace vlmr {

namespace {

// Oldest and newest message numbers of a base, from its 17-byte header.
uint32_t oldestNo(const std::array<uint8_t, kBaseHeaderSize>& h) { return le::get32(h, 9); }
uint32_t newestNo(const std::array<uint8_t, kBaseHeaderSize>& h) { return le::get32(h, 13); }

// LT_KEEP is what shields an account from makeUser's search for a slot to recycle; permanent
// accounts, aides and sysops get it.
uint8_t logTabFlags(const UserRecord& rec) {
    uint8_t f = 0;
    if (rec.userFlags & USER_INUSE) f |= LT_INUSE;
    if (rec.userFlags & USER_REGISTERED) f |= LT_REGISTERED;
    if (rec.userFlags & (USER_PERM | USER_AIDE | USER_SYSOP)) f |= LT_KEEP;
    return f;
}

// The view points into b.usernames and is good only until that name or the vector changes. A slot
// beyond the index gives an empty name, which matches no search text.
std::string_view nameOfSlot(const Board& b, uint16_t slot) {
    return slot < b.usernames.size() ? std::string_view(b.usernames[slot]) : std::string_view();
}

}  // namespace

void readUser(Board& b, UserRecord& rec, int slot) {
    std::array<uint8_t, UserRecord::kSize> bytes{};
    // The bytes go into a local buffer, so a short read ends in the crash before `rec` is touched.
    if (slot < 0 || !b.logFile || !b.logFile.seek(static_cast<int64_t>(slot) * UserRecord::kSize) ||
        !b.logFile.readExact(bytes))
        crash(CRASH_USER_READ);
    rec = UserRecord::decode(bytes);
    // Recognised by address: whoever loads into the current caller's record also moves curLogSlot,
    // so the two cannot drift apart.
    if (&rec == &b.call.curUser) b.call.curLogSlot = slot;
}

void writeUser(Board& b, const UserRecord& rec, int slot) {
    int64_t offset = static_cast<int64_t>(slot) * UserRecord::kSize;
    // An offset equal to the file size is allowed and appends a record; anything beyond would
    // leave a hole. With 3 records on file, slot 3 may be written but slot 4 may not.
    if (slot < 0 || slot >= b.cfg.logSlots || !b.logFile || offset > b.logFile.size()) crash(CRASH_USER_WRITE);
    std::array<uint8_t, UserRecord::kSize> bytes = rec.encode();
    if (!b.logFile.seek(offset) || !b.logFile.write(bytes) || !b.logFile.flush()) crash(CRASH_USER_WRITE);
}

// Digits are taken as a slot number, anything else as a name, or part of one unless `exactOnly`.
// On a hit `name` becomes the stored spelling and `rec` the account; on a miss or an ambiguous
// text both stay as they were.
UserMatch findUser(Board& b, bool exactOnly, std::string& name, UserRecord& rec) {
    if (allDigits(name)) {
        // Four digits at most keep stoi far from overflow. Leading zeros do no harm: "0007" is
        // slot 7.
        if (name.size() > 4) return {};
        int slot = std::stoi(name);
        if (slot >= b.cfg.logSlots) return {};
        UserRecord found;
        readUser(b, found, slot);
        if (!found.inUse()) return {};
        // The record is known by now; this loop finds its position in logtab, which later calls
        // need. A record without a table entry in use counts as not found.
        for (size_t i = 0; i < b.logtab.size(); ++i) {
            if ((b.logtab[i].ltFlags & LT_INUSE) && b.logtab[i].logSlot == slot) {
                name = found.userName;
                b.call.foundLogTabIdx = static_cast<int>(i);
                rec = std::move(found);
                // readUser filled the local `found`, so it could not see that the target is the
                // current caller's record.
                if (&rec == &b.call.curUser) b.call.curLogSlot = slot;
                return {.slot = slot};
            }
        }
        return {};
    }
    if (name.empty()) return {};

    int hit = -1;
    int candidates = 0;
    for (size_t i = 0; i < b.logtab.size(); ++i) {
        const LogTabEntry& e = b.logtab[i];
        if (!(e.ltFlags & LT_INUSE)) continue;
        std::string_view stored = nameOfSlot(b, e.logSlot);
        if (!exactOnly && containsIgnoreCase(stored, name) == std::string::npos) continue;
        // A full match beats partial ones seen earlier: for "ann", Joanna first makes one
        // candidate, then Ann replaces it, resets the count to 1 and ends the search.
        if (equalsIgnoreCase(stored, name)) {
            hit = static_cast<int>(i);
            candidates = 1;
            break;
        }
        if (!exactOnly) {
            hit = static_cast<int>(i);
            ++candidates;
        }
    }
    // With several partial matches `hit` is merely the last of them, so it must not be used.
    if (candidates > 1) return {.slot = std::nullopt, .ambiguous = true};
    if (hit < 0) return {};
    int slot = b.logtab[hit].logSlot;
    b.call.foundLogTabIdx = hit;
    readUser(b, rec, slot);
    name = std::string(nameOfSlot(b, static_cast<uint16_t>(slot)));
    return {.slot = slot};
}

// The account named in the configuration comes first; failing that, the first one in logtab order
// whose record carries USER_SYSOP. `name` changes only on success.
std::optional<int> findSysop(Board& b, std::string& name, UserRecord& rec) {
    std::string named = b.cfg.sysopName;
    if (std::optional<int> slot = findUser(b, true, named, rec).slot) {
        name = named;
        return slot;
    }
    for (size_t i = 0; i < b.logtab.size(); ++i) {
        const LogTabEntry& e = b.logtab[i];
        // Passing over the other entries here saves reading their records from disk.
        if ((e.ltFlags & (LT_INUSE | LT_KEEP)) != (LT_INUSE | LT_KEEP)) continue;  // a sysop is always kept
        UserRecord found;
        readUser(b, found, e.logSlot);
        if (!found.inUse() || !(found.userFlags & USER_SYSOP)) continue;
        b.call.foundLogTabIdx = static_cast<int>(i);
        name = std::string(nameOfSlot(b, e.logSlot));
        rec = std::move(found);
        if (&rec == &b.call.curUser) b.call.curLogSlot = e.logSlot;
        return e.logSlot;
    }
    return std::nullopt;
}

// Opens a gap at `first` and loses the entry at `last`, so the caller must save that one
// beforehand and fill the gap afterwards. From 1 to 3, A B C D becomes A B B C. Copying from the
// top down keeps entries from being overwritten before they have moved.
void shiftLogTab(Board& b, int first, int last) {
    for (int j = last; j > first; --j) b.logtab[j] = b.logtab[j - 1];
}

// Keeps logtab in order of activity, which makeUser relies on: with position 2 found, A B C
// becomes C A B.
void moveToFront(Board& b) {
    int idx = b.call.foundLogTabIdx;
    if (idx > 0 && idx < static_cast<int>(b.logtab.size())) {
        LogTabEntry saved = b.logtab[idx];
        shiftLogTab(b, 0, idx);
        b.logtab[0] = saved;
    }
    b.call.foundLogTabIdx = 0;
}

// Gives nothing, and changes no table, when the name exists already or no slot can be recycled.
// The search runs on copies because findUser overwrites its arguments on a hit.
std::optional<int> makeUser(Board& b, UserRecord& rec, const std::string& name, std::string_view password) {
    std::string probe = name;
    UserRecord scratch;
    if (findUser(b, true, probe, scratch).slot) return std::nullopt;

    // The least recently active account that is not kept. Position 0 is the caller who is logged in;
    // his own slot is never taken.
    int last = static_cast<int>(b.logtab.size()) - 1;
    int lowest = b.call.loggedIn ? 1 : 0;
    int pos = last;
    while (pos >= lowest && (b.logtab[pos].ltFlags & LT_KEEP)) --pos;
    if (pos < lowest) return std::nullopt;
    // Must be read before the shift, which overwrites this entry. With a caller logged in and pos
    // 3, entries 1 and 2 move to 2 and 3, and the freed slot returns at position 1.
    uint16_t slot = b.logtab[pos].logSlot;
    // The new account goes to position 1, behind the caller at position 0; with nobody at position 0
    // to keep there, a recycled entry 0 stays where it is.
    int place = pos == 0 ? 0 : 1;
    shiftLogTab(b, place, pos);
    b.logtab[place] = LogTabEntry{slot, LT_INUSE, 0};
    b.call.foundLogTabIdx = place;

    rec = UserRecord{};
    rec.userName = name;
    rec.password = hashPassword(password);
    if (b.usernames.size() < b.cfg.logSlots) b.usernames.resize(b.cfg.logSlots);
    // Replaces the name of the slot's former owner, who can no longer be found from here on.
    b.usernames[slot] = name;
    rec.firstCallDay = today(b.clock);
    rec.userFlags = USER_INUSE | USER_PROMPTEACH | USER_LINEFEEDS;
    if (b.netBlock.netFlags & 0x08) rec.userFlags |= USER_NETPRIV;
    rec.screenWidth = 80;
    rec.msgMark.fill(oldestNo(b.msgBaseHeader));
    rec.msgMark[0] = newestNo(b.msgBaseHeader);
    rec.mailMark.fill(oldestNo(b.mailBaseHeader));
    rec.mailMark[0] = newestNo(b.mailBaseHeader);
    rec.roomAge.fill(ROOMAGE_NEVER);
    for (size_t r = 0; r < kRoomStateSlots && r < b.roomtab.size(); ++r) {
        const RoomTabEntry& t = b.roomtab[r];
        // Access is recorded as the room's id, not as a yes or no. Rooms that are not public, or
        // are for registered accounts only, keep the value of a fresh record.
        if ((t.flags & ROOM_INUSE) && (t.flags & ROOM_PUBLIC) && !(t.flags & ROOM_REGONLY))
            rec.roomAccess[r] = t.roomId;
    }
    writeUser(b, rec, slot);
    return slot;
}

// To be called after userFlags change, while foundLogTabIdx still points at this account.
// Otherwise an account just made permanent lacks LT_KEEP in the table and could be recycled.
void updateLogTabFlags(Board& b, const UserRecord& rec) {
    int idx = b.call.foundLogTabIdx;
    if (idx >= 0 && idx < static_cast<int>(b.logtab.size())) b.logtab[idx].ltFlags = logTabFlags(rec);
}

// Wipes all three views. The table entry keeps its position and slot number but loses its flags,
// LT_KEEP included, so makeUser can hand the slot out again.
void deleteUser(Board& b, UserRecord& rec, int slot) {
    rec = UserRecord{};
    int idx = b.call.foundLogTabIdx;
    if (idx >= 0 && idx < static_cast<int>(b.logtab.size())) b.logtab[idx].ltFlags = 0;
    if (slot >= 0 && static_cast<size_t>(slot) < b.usernames.size()) b.usernames[slot].clear();
    writeUser(b, rec, slot);
}

bool checkUserPassword(Board& b, UserRecord& rec, int slot, std::string_view typed) {
    PasswordCheck c = checkPassword(rec.password, typed);
    // Only at a successful login is the plain password at hand, so this is the moment to store it
    // in the current form of hash.
    if (c.match && c.needsRehash) {
        rec.password = hashPassword(typed);
        writeUser(b, rec, slot);
    }
    return c.match;
}

void checkUserNames(const Board& b) {
    for (const std::string& name : b.usernames)
        for (char c : name)
            if (c < 0x20 || c > 0x7E) crash(CRASH_USERNAME_BYTE);
}

// Changes nothing and reports the first disagreement as a Status, where checkUserNames crashes.
Status checkUserLog(const Board& b) {
    const int64_t needed = int64_t{b.cfg.logSlots} * static_cast<int64_t>(UserRecord::kSize);
    if (!b.logFile) return Status::error(fmt::format("{}: not open", kUserLogFile));
    if (b.logFile.size() != needed)
        return Status::error(fmt::format("{}: {} bytes, but its {} records are {} bytes: it is damaged or cut short",
                                         kUserLogFile, b.logFile.size(), b.cfg.logSlots, needed));
    if (b.usernames.size() != b.cfg.logSlots || b.logtab.size() != b.cfg.logSlots)
        return Status::error(
            fmt::format("{}: {} names for {} slots", kUserIndexFile, b.usernames.size(), b.cfg.logSlots));
    std::vector<uint8_t> ltFlagsOf(b.cfg.logSlots, 0);
    std::vector<bool> listed(b.cfg.logSlots, false);
    for (const LogTabEntry& e : b.logtab) {
        // The table has as many entries as there are slots, so with none out of range and none
        // repeated every slot is listed exactly once, and ltFlagsOf is filled throughout.
        if (e.logSlot >= b.cfg.logSlots || listed[e.logSlot])
            return Status::error(fmt::format("{}: its user table lists slot {} wrongly", kTableFile, e.logSlot));
        listed[e.logSlot] = true;
        ltFlagsOf[e.logSlot] = e.ltFlags;
    }
    File& f = const_cast<File&>(b.logFile);  // reading moves only the file position
    std::array<uint8_t, UserRecord::kSize> bytes{};
    for (uint16_t slot = 0; slot < b.cfg.logSlots; ++slot) {
        const std::string& indexed = b.usernames[slot];
        // Comes before the comparison below, whose message prints the indexed name as it is; the
        // name from the record goes through printable instead.
        for (char c : indexed)
            if (c < 0x20 || c > 0x7E)
                return Status::error(fmt::format("{}: the name of slot {} holds byte {:02X}h", kUserIndexFile, slot,
                                                 static_cast<uint8_t>(c)));
        if (!f.seek(int64_t{slot} * static_cast<int64_t>(UserRecord::kSize)) || !f.readExact(bytes))
            return Status::fromErrno(kUserLogFile);
        UserRecord rec = UserRecord::decode(bytes);
        bool inUse = rec.inUse();
        // A free record must have an empty index name, and a used one the same name, letter for
        // letter.
        if (inUse != !indexed.empty() || (inUse && rec.userName != indexed))
            return Status::error(fmt::format("{} and {} disagree at slot {}: the log holds {}, the index {}",
                                             kUserLogFile, kUserIndexFile, slot,
                                             inUse ? '"' + printable(rec.userName) + '"' : std::string("no account"),
                                             indexed.empty() ? std::string("no name") : '"' + indexed + '"'));
        if (inUse != ((ltFlagsOf[slot] & LT_INUSE) != 0))
            return Status::error(fmt::format("{} and {} disagree at slot {}: the table says the account is {}",
                                             kUserLogFile, kTableFile, slot, inUse ? "free" : "in use"));
    }
    return {};
}

// The tables are reset only once the file is written, so a failure leaves them alone. The bytes
// newUserLog returns are not needed: they equal those just written.
Status createUserLog(Board& b) {
    if (fileExists(kUserLogFile)) return Status::error(fmt::format("{} exists already", kUserLogFile));
    std::vector<uint8_t> zeros(static_cast<size_t>(b.cfg.logSlots) * UserRecord::kSize, 0);
    if (Status written = writeFileAtomically(kUserLogFile, zeros); !written.ok()) return written;
    newUserLog(b);
    return {};
}

// Resets only the tables in memory, with every slot free and entry i holding slot i; the zeroed
// log is returned for the caller to write.
std::vector<uint8_t> newUserLog(Board& b) {
    b.logtab.clear();
    for (uint16_t i = 0; i < b.cfg.logSlots; ++i) b.logtab.push_back(LogTabEntry{i, 0, 0});
    b.usernames.assign(b.cfg.logSlots, std::string());
    return std::vector<uint8_t>(static_cast<size_t>(b.cfg.logSlots) * UserRecord::kSize, 0);
}

// Builds both tables in locals and moves them in at the end, so an error on the way leaves the old
// ones whole.
Status rebuildLogTab(Board& b) {
    if (!b.logFile) return Status::error(fmt::format("{} is not open", kUserLogFile));
    // The division drops a partial record at the end; records beyond the configured slots are
    // ignored.
    int64_t whole = b.logFile.size() / static_cast<int64_t>(UserRecord::kSize);
    if (whole < b.cfg.logSlots)
        return Status::error(
            fmt::format("{} is cut short: {} whole records of the {} configured", kUserLogFile, whole, b.cfg.logSlots));

    std::vector<LogTabEntry> entries;
    std::vector<std::string> names(b.cfg.logSlots);
    for (uint16_t slot = 0; slot < b.cfg.logSlots; ++slot) {
        UserRecord rec;
        readUser(b, rec, slot);
        entries.push_back(LogTabEntry{slot, logTabFlags(rec), rec.lastCallDay});
        if (rec.inUse()) names[slot] = rec.userName;
    }
    // Accounts before free slots, each most recent call first: a new account takes the slot at the end,
    // which must be a free one while there is any, also when an account has not called yet (day 0).
    std::stable_sort(entries.begin(), entries.end(), [](const LogTabEntry& x, const LogTabEntry& y) {
        // An account with day 0 thus still sorts before a free slot. Ties keep slot order, so in
        // an empty log the highest slot is last and is given out first.
        const bool xUsed = x.ltFlags & LT_INUSE, yUsed = y.ltFlags & LT_INUSE;
        return xUsed != yUsed ? xUsed : x.lastCallDay > y.lastCallDay;
    });
    b.logtab = std::move(entries);
    b.usernames = std::move(names);
    return {};
}

}  // namespace vlmr
