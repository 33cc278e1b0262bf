/*
 * Builds the whole table in memory from the saved node records, taking over times from the
 * previous table where nothing changed, and then replaces the file in one step.
 */
#include "net/sharedroomtable.h"

#include <vector>

#include "core/board.h"
#include "core/dates.h"
#include "core/stringutil.h"
#include "formats/vtxrecord.h"
#include "netdata/nodetable.h"

namespace vlmr {

Status writeSharedRoomTable(Board& b) {
    std::vector<VtxRecord> old;
    // When the file cannot be opened, old stays empty and all records get the present time.
    if (File in = openFile(kSharedRoomTableFile, "rb", Share::None)) {
        std::array<uint8_t, VtxRecord::kSize> raw{};
        while (in.readExact(raw)) old.push_back(VtxRecord::decode(raw));
    }
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    now(b.clock, year, month, day, hour, minute, second);
    const uint16_t date = packDate(year, month, day), time = packTime(hour, minute, second);

    std::vector<uint8_t> bytes;
    // The loop below loads node after node into nodeBuf, so the current slot is remembered and
    // loaded again at the end.
    const int kept = b.curNodeSlot;
    for (size_t slot = 0; slot < b.nettab.size(); ++slot) {
        if (!nodeInUse(b, static_cast<int>(slot))) continue;
        loadNode(b, static_cast<int>(slot));
        for (const SharedRoomItem& item : b.nodeBuf.sharedRooms) {
            if (!sharedRoomCounts(b, item)) continue;
            VtxRecord r{b.nodeBuf.nodeId, item.roomId, date, time, item.lastSent};
            for (const VtxRecord& o : old)
                if (o.roomId == r.roomId && o.msgNo == r.msgNo && equalsIgnoreCase(o.nodeId, r.nodeId)) {
                    r.date = o.date;
                    r.time = o.time;
                }
            const auto raw = r.encode();
            bytes.insert(bytes.end(), raw.begin(), raw.end());
        }
    }
    loadNode(b, kept);
    return writeFileAtomically(kSharedRoomTableFile, bytes);
}

}  // namespace vlmr
