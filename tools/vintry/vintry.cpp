/*
 * Prints a table that pairs rooms with network nodes, one line per record, sorted by room or by
 * system. runVintry opens the shared-room and node files, loads the board's tables for the room
 * names, and reads the shared-room file into memory in one piece. listSharedRooms then decodes the
 * used records, sorts them and looks up both names for each. The tables must be loaded before
 * listing, because rooms are found through b.roomtab. A missing shared-room or node file ends the
 * run with code 0, a missing or unloadable table file with 2.
 */
#include "tools/vintry/vintry.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <new>
#include <string_view>

#include "core/board.h"
#include "core/dates.h"
#include "core/exit.h"
#include "core/stringutil.h"
#include "core/tablefile.h"
#include "formats/bytes.h"
#include "formats/roomrecord.h"
#include "netdata/nodetable.h"
#include "platform/file.h"
#include "platform/runlock.h"

namespace vlmr {

namespace {

// The node ID, three 16-bit numbers and one 32-bit number: 20 + 6 + 4.
constexpr size_t kRecordSize = 30;
constexpr size_t kNodeIdField = 20;
constexpr size_t kLongestWord = 39;

struct SharedRoomRecord {
    std::string nodeId;      // 0, 20
    uint16_t roomId = 0;     // 20
    uint16_t date = 0;       // 22: day number, 0 unknown
    uint16_t time = 0;       // 24: 3-second units
    uint32_t messageNo = 0;  // 26

    // Reads at fixed offsets up to byte 29, so the caller must pass a full record.
    static SharedRoomRecord decode(std::span<const uint8_t> b) {
        return {le::getStr(b, 0, kNodeIdField), le::get16(b, 20), le::get16(b, 22), le::get16(b, 24), le::get32(b, 26)};
    }
};

// Node IDs ignoring case, room ids as unsigned numbers.
int compareIds(const std::string& a, const std::string& b) {
    std::string la = toLowerAscii(a), lb = toLowerAscii(b);
    return la < lb ? -1 : la > lb ? 1 : 0;
}

// The chosen key decides and the other breaks ties. Two records equal in both give false either
// way round, as the sort requires.
bool before(const SharedRoomRecord& a, const SharedRoomRecord& b, VintryOrder order) {
    int byId = compareIds(a.nodeId, b.nodeId);
    if (order == VintryOrder::BySystem) return byId != 0 ? byId < 0 : a.roomId < b.roomId;
    return a.roomId != b.roomId ? a.roomId < b.roomId : byId < 0;
}

// The first room slot in use that carries `roomId`.
const RoomTabEntry* roomWithId(const Board& b, uint16_t roomId) {
    // A slot not in use is passed over even when its roomId matches. The pointer leads into
    // b.roomtab and is valid only while that table stays as it is.
    for (const RoomTabEntry& r : b.roomtab)
        if ((r.flags & ROOM_INUSE) && r.roomId == roomId) return &r;
    return nullptr;
}

// Drops the seconds and pads only the minutes, giving for example 9:05.
std::string timeText(uint16_t t) {
    int hour, minute, second;
    unpackTime(t, hour, minute, second);
    return fmt::format("{}:{:02}", hour, minute);
}

// No table file: while the board runs it has none (it exists only while the board is down); when
// no board runs, it is lost (a crash) and the configuration tool rebuilds it.
void noTableFile(std::FILE* out) {
    if (boardRunning("."))
        fmt::print(out,
                   "No {}: the board is running, and its table file exists only while it is down. "
                   "Run vintry when the board is down.\n",
                   kTableFile);
    else
        fmt::print(out,
                   "No {}: the board is not running and has no table file (after a crash, vlmrcnfg "
                   "rebuilds it).\n",
                   kTableFile);
}

int listSharedRooms(Board& b, std::FILE* out, VintryOrder order, const std::vector<uint8_t>& bytes) {
    std::vector<SharedRoomRecord> kept;
    // Rounds down, so the loop never reads a partial record: 95 bytes give 3 records, and the 5
    // left over are reported at the end.
    const size_t whole = bytes.size() / kRecordSize;
    for (size_t i = 0; i < whole; ++i) {
        std::span<const uint8_t> rec(bytes.data() + i * kRecordSize, kRecordSize);
        // A first byte of zero means an empty node ID, which marks the record as unused.
        if (rec[0] != 0) kept.push_back(SharedRoomRecord::decode(rec));
    }
    // Stable, so records with the same room and node keep their order in the file.
    std::stable_sort(kept.begin(), kept.end(),
                     [order](const SharedRoomRecord& x, const SharedRoomRecord& y) { return before(x, y, order); });
    for (const SharedRoomRecord& r : kept) {
        const RoomTabEntry* room = roomWithId(b, r.roomId);
        // A record whose room is gone gets a notice in place of its line; the listing goes on and
        // the exit code is unaffected.
        if (!room) {
            fmt::print(out, "No room with generation {:x}!\n", r.roomId);
            continue;
        }
        // A successful lookup leaves the node in b.nodeBuf, so the name is copied from there at
        // once. A node that is not found is shown by its ID.
        std::string name = findNodeById(b, r.nodeId) ? b.nodeBuf.nodeName : r.nodeId;
        fmt::print(out, "ID:{:<20} {:<20} {:>9} {:>5} # {}\n", name, room->name, formatDate(r.date), timeText(r.time),
                   r.messageNo);
    }
    // Checked last so that the whole records are listed even when the file has a ragged end.
    if (bytes.size() % kRecordSize != 0) {
        fmt::print(out, "{} is {} bytes, not a whole number of {}-byte records: its last {} bytes are not shown\n",
                   kSharedRoomFile, bytes.size(), kRecordSize, bytes.size() % kRecordSize);
        return 1;
    }
    return 0;
}

}  // namespace

// Returns false only for a single word that is neither keyword. No word, or more than one, selects
// the order by room.
bool vintryOrder(const std::vector<std::string>& words, VintryOrder& order) {
    order = VintryOrder::ByRoom;
    if (words.size() != 1) return true;
    std::string word = words[0].substr(0, std::min(words[0].size(), kLongestWord));
    std::optional<size_t> found = keywordLookup(word, {"system", "rooms"});
    if (!found) return false;
    // The index follows the keyword list above, so the two must change together.
    order = *found == 0 ? VintryOrder::BySystem : VintryOrder::ByRoom;
    return true;
}

int runVintry(Board& b, std::FILE* out, VintryOrder order) {
    File shared = openFile(resolveName(kSharedRoomFile), "rb", Share::DenyNone);
    if (!shared) {
        fmt::print(out, "No {}\n", kSharedRoomFile);
        return 0;
    }
    b.netFile = openFile(resolveName(kNodeFile), "rb", Share::DenyNone);
    if (!b.netFile) {
        fmt::print(out, "No {}\n", kNodeFile);
        return 0;
    }
    // Tested before loading so that the user learns why the file is absent instead of getting a
    // load error.
    if (!fileExists(kTableFile)) {
        noTableFile(out);
        return 2;
    }
    b.cfg.loadQuietly = 1;  // a viewer leaves the table file where it is, also a damaged one
    if (Status loaded = loadTables(b, false); !loaded.ok()) {
        fmt::print(out, "{}: {}\n", kTableFile, loaded.message());
        return 2;
    }
    std::vector<uint8_t> bytes;
    try {
        // The max keeps a negative size from becoming an enormous one in the cast.
        bytes.resize(static_cast<size_t>(std::max<int64_t>(shared.size(), 0)));
    } catch (const std::bad_alloc&) {
        fmt::print(out, "Sorry, couldn't get memory\n");
        return 0;
    }
    // An empty file skips the read, lists nothing and ends with code 0.
    if (!bytes.empty() && !shared.readExact(bytes)) {
        fmt::print(out, "Error reading {}\n", kSharedRoomFile);
        return 1;
    }
    // Lines printed before the crash request stay on the output; the request becomes a message and
    // code 1 instead of leaving the program.
    try {
        return listSharedRooms(b, out, order, bytes);
    } catch (const CrashRequest& c) {
        fmt::print(out, "Crash {:x}\n", c.code);  // a node record that cannot be read
        return 1;
    }
}

}  // namespace vlmr
