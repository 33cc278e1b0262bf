/*
 * Builds the summary as one string, appending phrases in a fixed order: kind, floor and size,
 * flags, files, directory, restrictions, room aides, sharing systems. The record supplies the
 * properties, while the aides' names are read from the user log and the systems are found in
 * nettab through nodeSharesRoom.
 */
#include "rooms/roomsummary.h"

#include <fmt/printf.h>

#include "core/board.h"
#include "formats/roomrecord.h"
#include "rooms/floors.h"
#include "rooms/roomshares.h"
#include "users/userlog.h"

namespace vlmr {

namespace {

// "<first>" before the first name of a list, ", " before the others.
void appendListed(std::string& out, bool& any, std::string_view first, std::string_view name) {
    // With first ", Shared, systems:" the names NORTH and SOUTH give ", Shared, systems: NORTH,
    // SOUTH"; when no name comes, the heading is not added either.
    out += any ? ", " : std::string(first) + " ";
    out += name;
    any = true;
}

}  // namespace

std::string roomSummary(Board& b, const RoomRecord& rec) {
    std::string s = rec.name;
    // ROOM_PUBLIC wins over a password; with neither, the room is called exclusive.
    if (rec.flags & ROOM_PUBLIC)
        s += " a public room, ";
    else if (!rec.password.empty())
        s += " a private room,";
    else
        s += " an exclusive room,";
    s += fmt::sprintf("floor: %s, max # msgs: %d", floorName(b, rec.floor), rec.msgSlots);

    struct Named {
        uint16_t flag;
        const char* text;
    };
    for (Named n : {Named{ROOM_UNFORGETTABLE, ", unforgettable"}, Named{ROOM_READONLY, ", nonwriteable"},
                    Named{ROOM_ANON, ", anon messages"}, Named{ROOM_PERM, ", perm"},
                    Named{ROOM_UNLOGGEDDL, ", unlogged can download"}})
        if (rec.flags & n.flag) s += n.text;
    if (!rec.archiveName.empty()) s += fmt::sprintf(", archive in %s.ark", rec.archiveName);
    if (!rec.infoName.empty()) s += fmt::sprintf(", info file %s.inf", rec.infoName);

    if (rec.flags & ROOM_DIRECTORY) {
        s += fmt::sprintf(", dir %s", rec.dirPath);
        if (!rec.extDirName.empty()) s += fmt::sprintf(", ext dir %s.dir", rec.extDirName);
        if (!(rec.flags & ROOM_VISIBLEDIR)) s += ", invisible dir";
        bool up = rec.flags & ROOM_UPLOAD, down = rec.flags & ROOM_DOWNLOAD;
        if (up || down)
            s += std::string(", with ") + (up ? "upload" : "") + (up && down ? "/" : "") + (down ? "download" : "");
        else
            s += ", without up/downloading?";
    }
    if (rec.flags & ROOM_LOGGEDONLY) s += ", logged in only";
    if (rec.flags & ROOM_REGONLY) s += ", registered only";

    bool any = false;
    for (uint16_t slot : rec.roomAides) {
        // Empty aide entries and slots outside the user log are passed over before readUser is
        // called with them.
        if (slot == kNoRoomAide || slot >= b.cfg.logSlots) continue;
        UserRecord aide;
        readUser(b, aide, slot);
        // A listed slot is not enough: the user must still be in use and hold USER_ROOMAIDE to be
        // named.
        if (aide.inUse() && (aide.userFlags & USER_ROOMAIDE)) appendListed(s, any, ", Room Aides:", aide.userName);
    }
    if (rec.flags & ROOM_NETWORK) {
        // Reset so that the first system gets its heading even after room aides were listed.
        any = false;
        for (const NetTabEntry& node : b.nettab)
            if ((node.nodeFlags & NODE_IN_USE) && nodeSharesRoom(node, rec.roomId))
                appendListed(s, any, ", Shared, systems:", node.name);
    }
    if (rec.flags & ROOM_ALLNET) s += ", All msgs net";
    return s;
}

}  // namespace vlmr
