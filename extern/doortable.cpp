/*
 * Fills the board's door table from its file and checks a door's access bits against the caller's
 * user flags.
 */
#include "extern/doortable.h"

#include <array>

#include "core/board.h"
#include "core/exit.h"
#include "extern/runoutside.h"
#include "platform/file.h"

namespace vlmr {

void loadDoorTable(Board& b) {
    b.doortab.clear();
    if (b.cfg.doorCount == 0) return;
    File f = openFile(resolveName(kDoorFile), "rb", Share::None);
    if (!f) crash(CRASH_DOOR_MISSING);
    for (int i = 0; i < b.cfg.doorCount; ++i) {
        std::array<uint8_t, DoorEntry::kSize> rec;
        if (!f.readExact(rec)) crash(CRASH_DOOR_READ);
        b.doortab.push_back(DoorEntry::decode(rec));
    }
}

bool doorOpenTo(const Board& b, const DoorEntry& door) {
    const uint8_t access = door.flags & DOOR_ACCESS_BITS;
    // This compares all access bits at once, so a door that is also open to aides or registered
    // callers skips the test.
    if (access == DOOR_SYSOP && !outsideProgramsAllowed(b)) return false;
    if (access == 0) return true;
    const uint16_t user = b.call.curUser.userFlags;
    // One shared right is enough: a door marked registered and aide opens to an aide who is not
    // registered.
    return ((access & DOOR_REGISTERED) && (user & USER_REGISTERED)) || ((access & DOOR_AIDE) && (user & USER_AIDE)) ||
           ((access & DOOR_SYSOP) && (user & USER_SYSOP));
}

}  // namespace vlmr
