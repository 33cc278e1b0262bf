#include "msgs/netspool.h"

#include <fmt/format.h>

#include "core/board.h"
#include "core/exit.h"
#include "core/fileopen.h"
#include "core/stringutil.h"
#include "formats/noderecord.h"
#include "msgs/msgwrite.h"

namespace {

bool nodeInUse(const NetTabEntry& e) { return (e.nodeFlags & NODE_IN_USE) != 0; }

// Sets NODE_MAIL_WAITING on node `slot`: in its record of the node file (when the board has it open)
// and in nettab.
void flagMailWaiting(Board& b, int slot) {
    NetTabEntry& e = b.nettab[static_cast<size_t>(slot)];
    e.nodeFlags |= NODE_MAIL_WAITING;
    if (!b.netFile) return;
    const int64_t offset = static_cast<int64_t>(slot) * static_cast<int64_t>(NodeRecord::kSize);
    std::array<uint8_t, NodeRecord::kSize> bytes{};
    if (!b.netFile.seek(offset) || !b.netFile.readExact(bytes)) return;  // a node the file does not hold yet
    NodeRecord rec = NodeRecord::decode(bytes);
    rec.nodeFlags |= NODE_MAIL_WAITING;
    if (!b.netFile.seek(offset) || !b.netFile.write(rec.encode()) || !b.netFile.flush()) crash(CRASH_SPOOL_OPEN);
}

void spoolTo(Board& b, int slot, MsgPointer p) {
    std::array<uint8_t, MsgPointer::kSize> bytes{};
    p.encode(bytes);
    File f = safeOpen(b.clock, mailSpoolName(b, slot), "ab", Share::DenyWrite);
    if (!f || !f.write(bytes) || !f.close()) crash(CRASH_SPOOL_OPEN);
    flagMailWaiting(b, slot);
}

}  // namespace

int findNodeByName(const Board& b, std::string_view text) {
    for (size_t slot = 0; slot < b.nettab.size(); ++slot)
        if (nodeInUse(b.nettab[slot]) && containsIgnoreCase(b.nettab[slot].name, text) != std::string::npos)
            return static_cast<int>(slot);
    return -1;
}

std::string mailSpoolName(const Board& b, int slot) { return fmt::format("{}{}.ml", b.netBlock.netSpoolDir, slot); }

Status spoolNetMail(Board& b, std::string_view destination, MsgPointer p) {
    if (equalsIgnoreCase(destination, "&L") || equalsIgnoreCase(destination, kAllLocalSystems)) {
        for (size_t slot = 0; slot < b.nettab.size(); ++slot)
            if (nodeInUse(b.nettab[slot]) && (b.nettab[slot].nodeFlags & NODE_LOCAL))
                spoolTo(b, static_cast<int>(slot), p);
        return {};
    }
    // The destination is a node's name as stored; a part of a name is taken only when none is named so.
    int slot = -1;
    for (size_t i = 0; i < b.nettab.size() && slot < 0; ++i)
        if (nodeInUse(b.nettab[i]) && equalsIgnoreCase(b.nettab[i].name, destination)) slot = static_cast<int>(i);
    if (slot < 0) slot = findNodeByName(b, destination);
    if (slot < 0) return Status::error(fmt::format("no node named {}", destination));
    spoolTo(b, slot, p);
    return {};
}
