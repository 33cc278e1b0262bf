#include "commands/moveuploads.h"

#include <fcntl.h>
#include <fmt/printf.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/board.h"
#include "core/fileopen.h"
#include "core/stringutil.h"
#include "core/textnumbers.h"
#include "files/fileenum.h"
#include "files/listing.h"
#include "files/uploadlist.h"
#include "formats/roomrecord.h"
#include "platform/file.h"
#include "posting/notices.h"
#include "rooms/roomfile.h"
#include "rooms/roomlists.h"
#include "term/input.h"
#include "term/output.h"
#include "text/textresource.h"

namespace vlmr {

namespace {

constexpr size_t kFileNameField = 13;         // a name of up to 12 characters
constexpr size_t kUploadListLimit = 1 << 20;  // far more lines than a room's uploads between two moves

std::string realDirectory(const std::string& path) {
    char buf[PATH_MAX];
    return realpath(path.empty() ? "." : path.c_str(), buf) ? std::string(buf) : std::string();
}

// The list is a file of the room's directory, where callers' uploads land too: a line names a file to
// move only when that file is an ordinary file (not a link) right in the room's upload directory.
bool isHeldUpload(const std::string& path, const std::string& uploadDir) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string real = realDirectory(dir);
    return !isRoomDataName(name) && !real.empty() && real == realDirectory(uploadDir);
}

// Moves `from` to `to` (which does not exist), by rename or, across file systems, by a copy of the
// whole file whose source is then deleted. Says why it could not.
bool moveFile(Board& b, const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EXDEV) return false;
    File in = openFile(from, "rb", Share::None);
    if (!in) {
        printOutLine(b, "Can't find file %s?", from);
        return false;
    }
    File out = openFile(to, "wbx", Share::None);
    if (!out) {
        printOutLine(b, "Can't create %s?", to);
        return false;
    }
    std::vector<uint8_t> block(64 * 1024);
    for (;;) {
        size_t n = in.read(block);
        if (n == 0) break;
        if (!out.write(std::span<const uint8_t>(block.data(), n))) {
            out.close();
            unlink(to.c_str());
            return false;
        }
    }
    if (!out.flush() || !out.close()) {
        unlink(to.c_str());
        return false;
    }
    unlink(from.c_str());
    return true;
}

// The destination: a directory room the aide names (an empty answer takes the suggestion). -1 when
// he gives up.
int askDestination(Board& b, const std::string& suggested) {
    std::string prompt = suggested.empty() ? std::string("room name") : "room name null=" + suggested;
    for (;;) {
        std::string answer;
        if (getRoomName(b, prompt, answer) < 0) return -1;
        if (answer.empty()) answer = suggested;
        std::optional<int> slot = answer.empty() ? std::nullopt : findRoomPartial(b, answer, true);
        if (slot) {
            uint16_t flags = b.roomtab[static_cast<size_t>(*slot)].flags;
            if ((flags & ROOM_INUSE) && (flags & ROOM_DIRECTORY)) return *slot;
        }
        showText(b, TEXT_MOVE_ROOM_NOT_DIRECTORY);
    }
}

std::string newFileNotice(const UploadListLine& l, const std::string& name) {
    std::string text = "New file " + name;
    if (!l.description.empty()) text += "; " + l.description;
    return text + (l.uploader.empty() ? std::string(".") : ", uploaded by " + l.uploader + ".");
}

// One line of the list; false when the aide quits.
bool moveOne(Board& b, const std::string& uploadDir, UploadListLine l) {
    printOutLine(b, "\fComment: %s", l.description);
    std::string name = l.storeAs;
    if (askYesNo(b, false, "Name is %s, ok", name) != 1) {
        std::string typed;
        if (askString(b, "name", typed, kFileNameField, true) >= 0 && !typed.empty()) name = typed;
    }
    int move = askYesNo(b, true, "Move %s", name);
    if (move < 0) return false;
    if (move == 0) return true;
    int slot = askDestination(b, l.room);
    if (slot < 0) return true;
    RoomRecord dest;
    readRoom(b, slot, dest);
    std::string to = makePath(dest.dirPath, name);
    std::string from = resolveName(l.received);
    bool moved = false;
    if (!isPlainName(name) || isRoomDataName(name) || !isHeldUpload(from, uploadDir)) {
        // not a held upload of this room, or a name that leaves the room's directory: moved nothing
    } else if (equalsIgnoreCase(from, to)) {
        moved = true;  // already where it belongs
    } else {
        std::string existing = resolveName(to);
        struct stat st;
        if (lstat(existing.c_str(), &st) == 0) {
            if (askYesNo(b, false, "Warning, file exists, overwrite") != 1) return true;
            unlink(existing.c_str());
        }
        moved = moveFile(b, from, to);
    }
    if (!moved) {
        showText(b, TEXT_MOVE_FAILED);
        return true;
    }
    if (!l.description.empty()) {
        File listing = openFile(resolveName(roomListingFile(b, dest)), "ab", Share::None);
        if (listing) {
            (void)listing.write(fmt::sprintf("%s %s\n", name, l.description));
            (void)listing.flush();
        }
    }
    postNoticeInRoom(b, slot, newFileNotice(l, name));
    showText(b, TEXT_MOVED);
    return true;
}

}  // namespace

void moveUploads(Board& b) {
    if (!(b.call.roombuf.flags & ROOM_UPLOAD)) {
        showText(b, TEXT_NO_UPLOADS);
        return;
    }
    const std::string uploadDir = b.call.roombuf.dirPath;
    const std::string listPath = resolveName(makePath(uploadDir, kUploadList));
    std::string text;
    if (!isPlainFile(listPath) || !readTextFile(listPath, kUploadListLimit, text).ok()) {
        showText(b, TEXT_NO_UPLOAD_LIST);
        return;
    }
    size_t from = 0;
    while (from < text.size()) {
        size_t end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        UploadListLine line;
        bool parsed = parseUploadListLine(std::string_view(text).substr(from, end - from), line);
        from = end + 1;
        if (parsed && !moveOne(b, uploadDir, line)) return;
    }
    if (askYesNo(b, false, "Kill upl_move.dat") == 1) unlink(listPath.c_str());
}

}  // namespace vlmr
