/*
 * Lets an aide change the attributes of the current room through a menu, working on a copy of
 * roombuf. editRoom takes one key at a time and hands the copy to a helper; a helper that returns
 * false was aborted midway, and the copy goes back to its state before that entry. Only a
 * confirmed Quit moves the copy into roombuf and stores it. A wanted new room id is merely noted
 * until then, because it must be drawn before the network shares are asked. Creating a floor and
 * saving messages to a journal take effect at once and stay even if the edit is dropped.
 */
#include "commands/roomedit.h"

#include <algorithm>

#include <fmt/printf.h>

#include "commands/askroom.h"
#include "commands/pickuser.h"
#include "core/board.h"
#include "core/password.h"
#include "core/stringutil.h"
#include "core/textnumbers.h"
#include "formats/roomrecord.h"
#include "msgs/msglist.h"
#include "msgs/msgring.h"
#include "msgs/showmessage.h"
#include "net/nodeprompts.h"
#include "netdata/nodetable.h"
#include "platform/file.h"
#include "rooms/floors.h"
#include "rooms/roomfile.h"
#include "rooms/roomshares.h"
#include "rooms/roomsummary.h"
#include "term/input.h"
#include "term/output.h"
#include "text/menu.h"
#include "text/textresource.h"
#include "users/userlog.h"

namespace vlmr {

namespace {

constexpr size_t kFileBaseField = 9;  // 8 characters
constexpr size_t kDirPathField = 64;  // 63 characters
constexpr uint16_t kMinMsgSlots = 64;
// The aide number typed, 1 to 3, is the index into roomAides plus one, so this must not exceed the
// size of that array.
constexpr long kMaxRoomAideNo = 3;

// The code of each row is its plain letter, also where the key goes through sysopKey. editRoom
// relies on this: it switches on letters and searches for them in the list of entries barred for
// fixed rooms. The name row takes a text with the key, which editName reads from menuArg.
const KeyRow editRoomMenu[] = {
    {'A', "Anonymous", 0, 'A', nullptr},
    {sysopKey('D'), "Directory room", 0, 'D', nullptr},
    {'E', "nEtwork room", 0, 'E', nullptr},
    {'F', "Forgettable", 0, 'F', nullptr},
    {'G', "unloGged in can download", 0, 'G', nullptr},
    {sysopKey('I'), "Info file", 0, 'I', nullptr},
    {sysopKey('J'), "Journal", 0, 'J', nullptr},
    {'L', "Logged in only", 0, 'L', nullptr},
    {'M', "Move to floor", 0, 'M', nullptr},
    {'N', "Name room ", static_cast<uint8_t>(kRoomNameField), 'N', nullptr},
    {sysopKey('O'), "rOom aides", 0, 'O', nullptr},
    {'P', "Public", 0, 'P', nullptr},
    {'Q', "Quit edit", 0, 'Q', nullptr},
    {'R', "Registered only", 0, 'R', nullptr},
    {'S', "Summary", 0, 'S', nullptr},
    {'T', "Temporary", 0, 'T', nullptr},
    {'U', "max nUmber of messages", 0, 'U', nullptr},
    {'W', "Writeable", 0, 'W', nullptr},
    {sysopKey('X'), "eXclusive", 0, 'X', nullptr},
    {},
};

// The complement is computed as int, hence the cast back to 16 bits. Flags 0x0007 with flag 0x0002
// switched off give 0x0005.
void setFlag(RoomRecord& r, uint16_t flag, bool on) {
    if (on)
        r.flags |= flag;
    else
        r.flags = static_cast<uint16_t>(r.flags & ~flag);
}

// A Y/N/Q question that sets (`setOnYes`) or clears `flag`; Quit leaves it. -1 for Quit, else the answer.
int askFlag(Board& b, RoomRecord& r, std::string_view question, uint16_t flag, bool setOnYes = true) {
    int yn = askYesNoText(b, true, question);
    // With setOnYes false the answer is inverted: "Forgettable" answered yes clears
    // ROOM_UNFORGETTABLE, and no sets it.
    if (yn >= 0) setFlag(r, flag, (yn == 1) == setOnYes);
    return yn;
}

// A password of a private room that a caller can give: a hash, or clear text of 4 or more.
bool passwordUsable(std::string_view stored) { return isPasswordHash(stored) || stored.size() >= kMinRoomPassword; }

// Asks "Pw" until the room has a usable password; an empty answer keeps the old one. False on abort.
bool askRoomPassword(Board& b, RoomRecord& r) {
    for (;;) {
        std::string typed;
        if (askString(b, "Pw", typed, kRoomNameField, false) == KEY_ABORTED) return false;
        // A text of 1 to 3 characters asks again. An empty answer goes on to the check below,
        // which ends the loop only if the stored password is usable, so a room without one cannot
        // get past by pressing return.
        if (typed.size() >= kMinRoomPassword)
            r.password = hashPassword(typed);
        else if (!typed.empty())
            continue;
        if (passwordUsable(r.password)) return true;
    }
}

// Asks "File" for a base name; empty keeps `field`. False on abort.
bool askFileBase(Board& b, std::string& field) {
    if (!field.empty()) printOutLine(b, "Current: %s", field);
    for (;;) {
        std::string typed;
        if (askString(b, "File", typed, kFileBaseField, true) == KEY_ABORTED) return false;
        // An empty answer counts as a finished entry, not as an abort, so the caller's copy is not
        // rolled back.
        if (typed.empty()) return true;
        if (plainFileBaseName(typed)) {
            field = typed;
            return true;
        }
        putLine(b, "A plain name, please: no path.");
    }
}

bool editDirectory(Board& b, RoomRecord& r) {
    int yn = askYesNoText(b, true, "Directory room");
    // Quit returns true because nothing has changed yet; false is kept for aborts after the flags
    // were touched, which editRoom must undo.
    if (yn < 0) return true;
    // ROOM_PERM is dropped first unless the room is a network room, and set again at the end of a
    // completed yes. A room that stops being a directory thus becomes temporary, while a network
    // room stays permanent.
    if (!(r.flags & ROOM_NETWORK)) setFlag(r, ROOM_PERM, false);
    setFlag(r, ROOM_DIRECTORY, yn == 1);
    if (yn == 0) return true;
    std::string path;
    int given = getDirectory(b, "Directory (blank to keep current)", path, kDirPathField);
    if (given == KEY_ABORTED) return false;
    // The path is replaced only when one was given; a blank answer keeps the current one.
    if (given == 1) r.dirPath = path;
    if (askYesNo(b, false, "Use special extended directory file") == 1) {
        std::string name;
        for (;;) {
            if (askString(b, "File (no ext!)", name, kFileBaseField, true) == KEY_ABORTED) return false;
            if (plainFileBaseName(name)) break;
            putLine(b, "A plain name, please: no path.");
        }
        r.extDirName = name;
    } else {
        r.extDirName.clear();
    }
    // For these three questions anything but yes clears the flag, so earlier settings are not kept
    // by default.
    setFlag(r, ROOM_UPLOAD, askYesNo(b, false, "Uploading") == 1);
    setFlag(r, ROOM_DOWNLOAD, askYesNo(b, false, "Downloading") == 1);
    setFlag(r, ROOM_VISIBLEDIR, askYesNo(b, false, "Visible directory") == 1);
    setFlag(r, ROOM_PERM, true);
    return true;
}

bool editFloor(Board& b, RoomRecord& r) {
    printOutLine(b, "\fCurrent floor: %s", floorName(b, r.floor));
    std::string name;
    // An abort or an empty name keeps the floor and returns true, as there is nothing to undo.
    if (askFloorName(b, name) == KEY_ABORTED || name.empty()) return true;
    std::optional<int> floor = findFloor(b, name, true);
    if (!floor) {
        if (askYesNo(b, false, "Not known, create new") != 1) return true;
        // The new floor exists from here on, whatever becomes of the room edit. If it cannot be
        // created, the room keeps its old floor.
        floor = createFloor(b, name);
        if (!floor) return true;
    }
    r.floor = static_cast<uint8_t>(*floor);
    return true;
}

void editName(Board& b, RoomRecord& r) {
    std::string name = normalizeSpaces(b.call.menuArg);
    if (name.empty()) return;
    std::optional<int> other = findRoom(b, name);
    // Finding the room itself is no conflict, so its own name can be respelled. The number is
    // compared because the copy may already carry another name.
    if (other && *other != b.call.curRoomNo) {
        showText(b, TEXT_ROOM_NAME_USED, name);
        return;
    }
    r.name = name;
}

bool editRoomAides(Board& b, RoomRecord& r) {
    endLine(b);
    for (size_t i = 0; i < r.roomAides.size(); ++i) {
        uint16_t slot = r.roomAides[i];
        // Empty entries and slots beyond the log's size are skipped before readUser is called. The
        // number shown is the position in the array, so gaps remain visible: with only the second
        // entry filled, the list shows "2:".
        if (slot == kNoRoomAide || slot >= b.cfg.logSlots) continue;
        UserRecord aide;
        readUser(b, aide, slot);
        if (aide.inUse()) printOutLine(b, "%d: %s", static_cast<int>(i + 1), aide.userName);
    }
    for (;;) {
        long n = askNumber(b, "Aide #", 1, kMaxRoomAideNo);
        // An abort is the normal way out of this loop and returns true, so the aides already
        // assigned are kept.
        if (n == KEY_ABORTED) return true;
        UserRecord rec;
        int slot = pickUser(b, rec);
        // A picked user replaces the entry. Only a result of -1 offers to clear it; other negative
        // results leave it alone.
        if (slot >= 0)
            r.roomAides[n - 1] = static_cast<uint16_t>(slot);
        else if (slot == -1 && askYesNo(b, false, "Clear") == 1)
            r.roomAides[n - 1] = kNoRoomAide;
    }
}

bool editPrivate(Board& b, RoomRecord& r, bool& newIdWanted) {
    int yn = askYesNoText(b, true, "Public");
    if (yn < 0) return true;
    setFlag(r, ROOM_PUBLIC, yn == 1);
    // A public room needs no password, so the entry ends here and any stored one stays in the
    // record.
    if (yn == 1) return true;
    if (askYesNoText(b, false, fetchText(b, TEXT_NEW_ROOM_ID_QUESTION)) == 1) newIdWanted = true;
    // A room that already has a usable password may keep it. Without one the question is skipped
    // and a password must be given, since a private room is entered with it.
    if (passwordUsable(r.password) && askYesNo(b, false, "Change the password") != 1) return true;
    return askRoomPassword(b, r);
}

void editExclusive(Board& b, RoomRecord& r, bool& newIdWanted) {
    int yn = askYesNoText(b, true, "Exclusive");
    if (yn < 0) return;
    if (yn == 0) {
        // Not exclusive means public here; a private room with a password is set through
        // editPrivate.
        setFlag(r, ROOM_PUBLIC, true);
        return;
    }
    setFlag(r, ROOM_PUBLIC, false);
    if (askYesNoText(b, false, fetchText(b, TEXT_NEW_ROOM_ID_QUESTION)) == 1) newIdWanted = true;
    // The missing password is what sets an exclusive room apart from a private one: both have
    // ROOM_PUBLIC cleared.
    r.password.clear();
}

// Every message of the room's list still in the base goes to its journal "<archiveName>.ark".
void saveToJournal(Board& b, const RoomRecord& r) {
    const std::string name = r.archiveName + ".ark";
    // Pointers below this number refer to messages that have left the base, and a number of 0 is
    // an empty slot. With a lowest number of 500, a pointer to 480 is skipped and one to 500 is
    // written. The first append that fails ends the copying.
    const uint32_t oldest = baseHeader(b, MsgBase::Msg).lowestMsgNo;
    putText(b, "Hang in there...");
    for (size_t i = 0; i < listSlots(r); ++i) {
        const MsgPointer p = r.msgList[i];
        if (p.msgNo != 0 && p.msgNo >= oldest && !appendMessageToFile(b, name, p.sector, p.msgNo)) break;
    }
    putLine(b, "done");
}

// The systems the room is shared with, asked after a confirmed edit of a network room.
void editShares(Board& b, RoomRecord& r) {
    putLine(b, "Network room:");
    // The first pass collects systems to share with, the second those to drop; any answer other
    // than a given name ends a pass.
    for (bool share : {true, false}) {
        for (;;) {
            std::string name;
            if (askNodeName(b, share ? "system to share with" : "system to not share with", name) != 1) break;
            std::optional<int> node = isGroupName(name) ? std::nullopt : findNodeByName(b, name);
            if (!node) continue;  // "&L" names no one system
            // Unsharing needs only the room id, while sharing takes the whole edited record, so
            // both need r to hold its final id already.
            if (!share)
                unshareRoomWith(b, *node, r.roomId);
            else if (!shareRoomWith(b, *node, r, b.call.curRoomNo))
                showText(b, TEXT_SHARED_ENTRIES_FULL);
        }
    }
    setFlag(r, ROOM_ALLNET, askYesNo(b, false, "All msgs are NET") == 1);
}

}  // namespace

// The field size includes the terminator, so 8 characters pass and 9 do not.
bool plainFileBaseName(std::string_view name) { return name.size() < kFileBaseField && isPlainName(name); }

bool editRoom(Board& b) {
    if (b.call.curRoomNo == MAIL) {
        showText(b, TEXT_NO_EDIT_IN_MAIL);
        return false;
    }
    RoomRecord copy = b.call.roombuf;
    bool newIdWanted = false;
    // The rooms numbered up to AIDE are fixed: most of their attributes cannot be changed below.
    const bool fixedRoom = b.call.curRoomNo <= AIDE;
    // The summary on a line of its own, below the command's label; the question ends it.
    atLineStart(b);
    putText(b, roomSummary(b, copy));
    if (askYesNo(b, false, "Confirm") != 1) return false;

    for (;;) {
        int code = menuKey(b, nullptr, "Edit room: ", editRoomMenu);
        // The letters not listed stay open to fixed rooms. T is one of them, but its own case
        // turns such rooms away with a message that explains why.
        if (fixedRoom && std::string_view("AEFLMNOPRWX").find(static_cast<char>(code)) != std::string_view::npos) {
            showText(b, TEXT_NOT_IN_SPECIAL_ROOM);
            continue;
        }
        // An abort inside an entry leaves the room as it was before the entry.
        RoomRecord before = copy;
        bool done = true;
        switch (code) {
            case 'A': askFlag(b, copy, fetchText(b, TEXT_ANONYMOUS), ROOM_ANON); break;
            case 'D': done = editDirectory(b, copy); break;
            case 'E':
                // ROOM_PERM follows the network flag, except in a directory room, which stays
                // permanent either way. Quit gives a negative answer and leaves both flags.
                if (askFlag(b, copy, "Network", ROOM_NETWORK) >= 0 && !(copy.flags & ROOM_DIRECTORY))
                    setFlag(copy, ROOM_PERM, copy.flags & ROOM_NETWORK);
                break;
            case 'F': askFlag(b, copy, "Forgettable", ROOM_UNFORGETTABLE, false); break;
            case 'G': askFlag(b, copy, "Unlogged can download", ROOM_UNLOGGEDDL); break;
            case 'I': {
                int yn = askYesNoText(b, true, "Infofile");
                if (yn == 0) copy.infoName.clear();
                if (yn == 1) done = askFileBase(b, copy.infoName);
                break;
            }
            case 'J': {
                int yn = askYesNoText(b, true, "Journal");
                if (yn == 0) copy.archiveName.clear();
                if (yn == 1) {
                    done = askFileBase(b, copy.archiveName);
                    // The messages are written straight away, under the name just set in the copy,
                    // and only if the name entry was not aborted.
                    if (done && askYesNo(b, false, "Save current messages") == 1) saveToJournal(b, copy);
                }
                break;
            }
            case 'L': askFlag(b, copy, "Logged in only", ROOM_LOGGEDONLY); break;
            case 'M': done = editFloor(b, copy); break;
            case 'N': editName(b, copy); break;
            case 'O': done = editRoomAides(b, copy); break;
            case 'P': done = editPrivate(b, copy, newIdWanted); break;
            case 'R': askFlag(b, copy, "Registered only", ROOM_REGONLY); break;
            case 'S': putLine(b, roomSummary(b, copy)); break;
            case 'T':
                // Directory and network rooms must stay permanent, so ROOM_PERM can be changed
                // here only after those flags are off.
                if (fixedRoom || (copy.flags & (ROOM_DIRECTORY | ROOM_NETWORK)))
                    putText(b, "\fLobby, Aide and Dir/Net rooms are permanent\f");
                else
                    askFlag(b, copy, "Temporary room", ROOM_PERM, false);
                break;
            case 'U': {
                long max = askNumber(b, "max", kMinMsgSlots, kMsgListSlots);
                // The message list is part of the record, so the resize touches only the copy
                // until the edit is confirmed.
                if (max != KEY_ABORTED) resizeRoomList(copy, static_cast<uint16_t>(max));
                break;
            }
            case 'W': askFlag(b, copy, "Writeable", ROOM_READONLY, false); break;
            case 'X': editExclusive(b, copy, newIdWanted); break;
            case 'Q': {
                putLine(b, roomSummary(b, copy));
                int yn = askYesNoText(b, true, "Confirm");
                // Quit at this question goes back to the menu with all changes still in the copy;
                // only a plain no discards them.
                if (yn < 0) break;
                if (yn == 0) return false;
                // A new id first: shares given now must name the id the room keeps.
                if (newIdWanted) copy.roomId = newRoomId(b);
                // A room that is not networked must not keep ROOM_ALLNET, so the flag is cleared
                // where the share questions are skipped.
                if (copy.flags & ROOM_NETWORK)
                    editShares(b, copy);
                else
                    setFlag(copy, ROOM_ALLNET, false);
                // storeRoom is given no record: the copy has to be in roombuf before the call.
                b.call.roombuf = copy;
                storeRoom(b);
                return true;
            }
            default: break;
        }
        if (!done) copy = before;
    }
}

}  // namespace vlmr
