/*
 * Keeps the node records in the node file and their short copies in nettab in step, and answers
 * questions about nodes from nettab where it can. The board holds one record buffer, nodeBuf, with
 * curNodeSlot naming its slot: loadNode() fills it, callers change it, saveNode() writes it to
 * both places. setNodeFlag() and findNodeById() load records too and so replace what nodeBuf held;
 * changes to it must be saved before calling them.
 */
#include "netdata/nodetable.h"

#include <fmt/format.h>

#include <cstdlib>

#include "core/board.h"
#include "core/dates.h"
#include "core/exit.h"
#include "core/stringutil.h"
#include "formats/bytes.h"

namespace vlmr {

namespace {

constexpr uint16_t kWaitingFlags =
    NODE_MAIL_WAITING | NODE_REQUESTS_WAITING | NODE_SENDS_WAITING | NODE_ROUTED_MAIL_WAITING;

int64_t recordOffset(int slot) { return static_cast<int64_t>(slot) * static_cast<int64_t>(NodeRecord::kSize); }

// The fields nettab mirrors, compared one by one (the bytes behind a name's NUL carry no meaning).
bool mirrors(const NetTabEntry& a, const NetTabEntry& b) {
    return a.idHash == b.idHash && a.name == b.name && a.nodeFlags == b.nodeFlags && a.nodeCounter == b.nodeCounter &&
           a.lastCallDay == b.lastCallDay && a.nodeType == b.nodeType && a.sharedRooms == b.sharedRooms;
}

std::string describe(const NetTabEntry& e) {
    if (!(e.nodeFlags & NODE_IN_USE)) return "a free slot";
    return fmt::format("node \"{}\" (flags {:04X}h)", printable(e.name), e.nodeFlags);
}

}  // namespace

bool nodeInUse(const Board& b, int slot) {
    return slot >= 0 && static_cast<size_t>(slot) < b.nettab.size() &&
           (b.nettab[static_cast<size_t>(slot)].nodeFlags & NODE_IN_USE);
}

// Slot -1 stands for no node: it is noted in curNodeSlot and nodeBuf keeps its old content. A
// record that cannot be read leads to crash(), so callers get no status to check.
void loadNode(Board& b, int slot) {
    b.curNodeSlot = slot;
    if (slot == -1) return;
    std::array<uint8_t, NodeRecord::kSize> bytes{};
    if (slot < 0 || !b.netFile || !b.netFile.seek(recordOffset(slot)) || !b.netFile.readExact(bytes))
        crash(CRASH_NODE_READ);
    b.nodeBuf = NodeRecord::decode(bytes);
}

void saveNode(Board& b, int slot) {
    if (slot == -1) return;
    // The slot must already be in nettab; takeFreeNodeSlot() adds the entry for a new node before
    // its first save.
    if (slot < 0 || static_cast<size_t>(slot) >= b.nettab.size()) crash(CRASH_NODE_SLOT);
    b.nettab[static_cast<size_t>(slot)] = b.nodeBuf.tableEntry();
    if (!b.netFile || !b.netFile.seek(recordOffset(slot)) || !b.netFile.write(b.nodeBuf.encode()) || !b.netFile.flush())
        crash(CRASH_NODE_WRITE);
    b.curNodeSlot = slot;
}

void setNodeFlag(Board& b, int slot, uint16_t flag) {
    // Read afresh, since saveNode() writes all of nodeBuf and that may hold another node.
    loadNode(b, slot);
    b.nodeBuf.nodeFlags |= flag;
    saveNode(b, slot);
}

// Finds a node by a part of its name. Full matches win: searching "alpha" among "Alpha Base" and
// "Alpha", slot 0 becomes first with length 10, then slot 1 has the length of the search text and
// is returned. Searching "alp" hits both without a full match, so the result is nullopt.
std::optional<int> findNodeByName(const Board& b, std::string_view name) {
    int first = -1;
    size_t firstLength = 0;
    bool ambiguous = false;
    for (size_t slot = 0; slot < b.nettab.size(); ++slot) {
        const NetTabEntry& e = b.nettab[slot];
        if (!(e.nodeFlags & NODE_IN_USE) || containsIgnoreCase(e.name, name) == std::string::npos) continue;
        if (first < 0) {
            first = static_cast<int>(slot);
            firstLength = e.name.size();
        } else if (e.name.size() == name.size()) {
            return static_cast<int>(slot);
        } else if (firstLength == name.size()) {
            return first;
        } else {
            ambiguous = true;
        }
    }
    if (ambiguous || first < 0) return std::nullopt;
    return first;
}

std::optional<int> findNodeById(Board& b, std::string_view id) {
    const std::string key = alnumOnly(id);
    const uint16_t hash = idHashOf(key);
    for (size_t slot = 0; slot < b.nettab.size(); ++slot) {
        const NetTabEntry& e = b.nettab[slot];
        if (!(e.nodeFlags & NODE_IN_USE) || e.idHash != hash) continue;
        // nettab holds a 16-bit hash of the ID, not the ID, so a hit is only a candidate until the
        // record is read and the IDs are compared.
        loadNode(b, static_cast<int>(slot));
        if (equalsIgnoreCase(alnumOnly(b.nodeBuf.nodeId), key)) return static_cast<int>(slot);
    }
    // A candidate with the same hash may have been loaded, so nodeBuf must not pass for the node
    // asked for.
    b.curNodeSlot = -1;
    return std::nullopt;
}

std::optional<int> nodeNamedExactly(const Board& b, std::string_view name, int except) {
    for (size_t slot = 0; slot < b.nettab.size(); ++slot)
        if (static_cast<int>(slot) != except && (b.nettab[slot].nodeFlags & NODE_IN_USE) &&
            equalsIgnoreCase(b.nettab[slot].name, name))
            return static_cast<int>(slot);
    return std::nullopt;
}

bool isGroupName(std::string_view name) {
    return equalsIgnoreCase(name, kAllLocalNodes) || equalsIgnoreCase(name, kAllSharingNodes);
}

bool nodeIdOk(std::string_view id) {
    // The fourth to sixth characters must be digits: "US 612" passes, "US612" is too short.
    if (id.size() < 6) return false;
    for (size_t i = 3; i < 6; ++i)
        if (id[i] < '0' || id[i] > '9') return false;
    return true;
}

// An item counts only while its slot still holds the room with the same ID; once another room has
// taken the slot, the comparison fails.
bool sharedRoomCounts(const Board& b, const SharedRoomItem& item) {
    return item.roomId != 0 && item.roomSlot < b.roomtab.size() && b.roomtab[item.roomSlot].roomId == item.roomId;
}

bool nodeNeedsCall(const Board& b, int slot, int kind) {
    if (slot < 0 || static_cast<size_t>(slot) >= b.nettab.size()) return false;
    const NetTabEntry& e = b.nettab[static_cast<size_t>(slot)];
    if (!(e.nodeFlags & NODE_IN_USE) || (e.nodeFlags & NODE_DISABLED)) return false;
    // A negative kind selects the same nodes as its positive value but skips the once-a-day check
    // below.
    const int k = std::abs(kind);
    const bool local = (e.nodeFlags & NODE_LOCAL) != 0;
    if ((k == CALL_LOCAL || k == CALL_MAIL_LOCAL) && !local) return false;
    if ((k == CALL_LONG_DISTANCE || k == CALL_MAIL_LONG_DISTANCE) && local) return false;
    if (kind >= 0 && (e.nodeFlags & NODE_ONE_A_DAY) && e.lastCallDay == today(b.clock)) return false;
    if (e.nodeFlags & kWaitingFlags) return true;
    if (e.nodeFlags & NODE_CALL_EVERY_SESSION) return true;
    for (const SharedRoomItem& item : e.sharedRooms)
        if (sharedRoomCounts(b, item) && b.roomtab[item.roomSlot].lastNetMsgNo > item.lastSent) return true;
    return false;
}

int freeNodeSlot(const Board& b) {
    for (size_t slot = 0; slot < b.nettab.size(); ++slot)
        if (!(b.nettab[slot].nodeFlags & NODE_IN_USE)) return static_cast<int>(slot);
    // With all entries taken, the result is one past the end and not yet an index into nettab; -1
    // says the table is full.
    return b.nettab.size() < kMaxNodeSlots ? static_cast<int>(b.nettab.size()) : -1;
}

int takeFreeNodeSlot(Board& b) {
    const int slot = freeNodeSlot(b);
    // -1 never equals the size, so a full table is left alone. nodeCount has to grow together with
    // nettab.
    if (slot == static_cast<int>(b.nettab.size())) {
        b.nettab.emplace_back();
        b.netBlock.nodeCount = static_cast<uint16_t>(b.nettab.size());
    }
    return slot;
}

Status checkNodeFile(const Board& b) {
    if (b.nettab.empty() || !b.netFile) return {};
    File& f = const_cast<File&>(b.netFile);  // reading moves only the file position
    std::array<uint8_t, NodeRecord::kSize> bytes{};
    for (size_t slot = 0; slot < b.nettab.size(); ++slot) {
        if (!f.seek(recordOffset(static_cast<int>(slot))) || !f.readExact(bytes)) return Status::fromErrno(kNodeFile);
        const NodeRecord rec = NodeRecord::decode(bytes);
        const NetTabEntry held = rec.tableEntry();
        if (!mirrors(held, b.nettab[slot]))
            return Status::error(
                fmt::format("{}: record {} does not match the node table of the table file "
                            "(the file holds {}, the table {}): it is damaged",
                            kNodeFile, slot, describe(held), describe(b.nettab[slot])));
        // A free slot must still mirror nettab, but its leftover texts are not checked.
        if (!(rec.nodeFlags & NODE_IN_USE)) continue;
        for (auto [offset, what] : {std::pair{size_t{0}, "ID"}, std::pair{size_t{20}, "name"}})
            if (!le::isTextField(bytes, offset, kNodeTextField))
                return Status::error(fmt::format(
                    "{}: the {} of node {} (\"{}\") is not a text of at most {} "
                    "printable characters",
                    kNodeFile, what, slot, printable(le::getStr(bytes, offset, kNodeTextField)), kNodeTextField - 1));
    }
    return {};
}

}  // namespace vlmr
