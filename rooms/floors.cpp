/*
 * Keeps the floor names in b.floorNames, indexed by floor number, where an empty string marks a
 * floor without a name. loadFloors fills the array from the text file and saveFloors writes it
 * back whole; createFloor takes the first empty place and saves at once. Name searches work on the
 * array in memory, while firstRoomOnFloor matches a floor number against roomtab and the caller's
 * rights.
 */
#include "rooms/floors.h"

#include <fmt/printf.h>

#include <fstream>

#include "core/board.h"
#include "core/exit.h"
#include "core/stringutil.h"
#include "core/textnumbers.h"
#include "platform/file.h"
#include "rooms/roomaccess.h"
#include "term/input.h"
#include "term/output.h"
#include "text/textresource.h"

namespace vlmr {

namespace {
// loadFloors crashes on a longer name, so createFloor and getFloorName have to keep to the same
// limit.
constexpr size_t kFloorNameMax = 19;
// The most of one line of the floor file that is read: far more than a floor number and name, so that
// a name too long is still seen as one, but a damaged file's endless line does not fill the memory.
constexpr size_t kFloorLineMax = 255;

// One line as std::getline gives it, cut to kFloorLineMax characters; false at the end of the file.
bool readFloorLine(std::istream& in, std::string& line) {
    line.clear();
    bool any = false;
    for (int c; (c = in.get()) != std::char_traits<char>::eof();) {
        // Set by the newline too, so an empty line counts as a line, and so does a last line
        // without a newline.
        any = true;
        if (c == '\n') break;
        // The rest of a long line is still read up to its newline: of 300 characters 255 are kept,
        // and the next call starts on the next line.
        if (line.size() < kFloorLineMax) line.push_back(static_cast<char>(c));
    }
    return any;
}

// First letter upper case, the rest lower case, a letter after ".", "?" or "!" upper case again.
std::string sentenceCase(std::string_view s) {
    std::string out(s);
    bool start = true;
    for (char& c : out) {
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (letter) {
            // Bit 0x20 is the difference between the ASCII cases. A character that is no letter
            // leaves a pending start as it is, so "3d games" becomes "3D games".
            c = start ? static_cast<char>(c & ~0x20) : static_cast<char>(c | 0x20);
            start = false;
        } else if (c == '.' || c == '?' || c == '!') {
            start = true;
        }
    }
    return out;
}
}  // namespace

void loadFloors(Board& b) {
    for (std::string& n : b.floorNames) n.clear();
    std::ifstream in(resolveName(kFloorFile));
    std::string line;
    while (readFloorLine(in, line)) {
        line = normalizeSpaces(line);
        if (line.empty() || line[0] == ' ') continue;
        size_t digits = 0;
        while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') ++digits;
        // With at most three digits std::stoi cannot overflow; -1 marks a line without a usable
        // number, which is reported below.
        int number = digits == 0 || digits > 3 ? -1 : std::stoi(line.substr(0, digits));
        std::string name = line.size() > 2 ? line.substr(2) : std::string();
        if (name.size() > kFloorNameMax) crash(CRASH_FLOOR_NAME_LONG);
        if (number < 0 || number >= static_cast<int>(kFloorCount)) {
            b.operatorMessage(fmt::sprintf("%s: no floor %s, line left out\n", kFloorFile, line));
            continue;
        }
        b.floorNames[static_cast<size_t>(number)] = name;
    }
}

void saveFloors(Board& b) {
    std::string text;
    // Two digits for the number put the name at position 2, where loadFloors cuts the line: floor
    // 3 is written as "03Games".
    for (size_t f = 0; f < kFloorCount; ++f)
        if (!b.floorNames[f].empty()) text += fmt::sprintf("%02d%s\n", f, b.floorNames[f]);
    std::vector<uint8_t> bytes(text.begin(), text.end());
    Status written = writeFileAtomically(resolveName(kFloorFile), bytes);
    // A failed write leaves the names in memory in force for this run.
    if (!written.ok()) b.operatorMessage(written.message() + "\n");
}

const std::string& floorName(const Board& b, int floor) {
    // Static, because a reference is returned and a floor out of range has no string of its own.
    static const std::string none;
    return floor >= 0 && floor < static_cast<int>(kFloorCount) ? b.floorNames[static_cast<size_t>(floor)] : none;
}

std::string floorPhrase(const Board& b, int floor) {
    const std::string& name = floorName(b, floor);
    constexpr std::string_view kWord = "floor";
    // In "Ground floor" the word starts at 7 with a blank before it, so the name stands alone. In
    // "Subfloor" it starts at 3 after a "b", which gives "Subfloor floor".
    size_t at = name.size() >= kWord.size() ? name.size() - kWord.size() : std::string::npos;
    bool hasWord = at != std::string::npos && equalsIgnoreCase(std::string_view(name).substr(at), kWord) &&
                   (at == 0 || name[at - 1] == ' ');
    return hasWord ? name : name + " " + std::string(kWord);
}

std::optional<int> findFloor(const Board& b, std::string_view text, bool wantUnique) {
    std::optional<int> found;
    int count = 0;
    for (size_t f = 0; f < kFloorCount; ++f) {
        const std::string& n = b.floorNames[f];
        if (n.empty() || containsIgnoreCase(n, text) == std::string::npos) continue;
        if (!wantUnique) return static_cast<int>(f);
        // With floors "Old games" and "Games", the text "games" finds the second by its whole name
        // even though the first was counted already; "game" ends with a count of 2 and finds none.
        if (equalsIgnoreCase(n, text)) return static_cast<int>(f);
        if (!found) found = static_cast<int>(f);
        ++count;
    }
    return count == 1 ? found : std::nullopt;
}

std::optional<int> createFloor(Board& b, std::string_view name) {
    for (size_t f = 0; f < kFloorCount; ++f) {
        if (!b.floorNames[f].empty()) continue;
        // The name must not be empty, or the floor would stay unnamed.
        b.floorNames[f] = sentenceCase(name.substr(0, kFloorNameMax));
        saveFloors(b);
        return static_cast<int>(f);
    }
    showText(b, TEXT_ALL_FLOORS_NAMED);
    return std::nullopt;
}

std::optional<int> firstRoomOnFloor(const Board& b, int floor) {
    const UserRecord& u = b.call.curUser;
    for (size_t r = 0; r < b.roomtab.size() && r < kRoomStateSlots; ++r) {
        const RoomTabEntry& t = b.roomtab[r];
        if (!(t.flags & ROOM_INUSE) || t.floor != floor) continue;
        if (r == AIDE && !(u.userFlags & USER_AIDE)) continue;
        if ((t.flags & ROOM_REGONLY) && !(u.userFlags & USER_REGISTERED)) continue;
        if ((t.flags & ROOM_LOGGEDONLY) && !b.call.loggedIn) continue;
        // A public room counts even when the caller has forgotten it; another room has to pass
        // canSeeRoom.
        if ((t.flags & ROOM_PUBLIC) || canSeeRoom(b, static_cast<int>(r))) return static_cast<int>(r);
    }
    return std::nullopt;
}

void listFloorNames(Board& b) {
    showText(b, TEXT_MATCHING_LIST);
    for (const std::string& n : b.floorNames)
        if (!n.empty()) putText(b, n + "  ");
    endLine(b);
}

int getFloorName(Board& b, std::string& name) {
    for (;;) {
        if (editLine(b, "floor name", name, kFloorNameMax + 1, EDIT_KEEP | EDIT_ABORT | EDIT_ECHO) == KEY_ABORTED)
            return KEY_ABORTED;
        name = normalizeSpaces(name);
        size_t q = name.find('?');
        if (q == std::string::npos) return 1;
        // "Gam?" leaves "Gam" in name, which EDIT_KEEP offers again after the list.
        name.erase(q);
        atLineStart(b);
        listFloorNames(b);
    }
}

}  // namespace vlmr
