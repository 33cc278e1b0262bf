/*
 * Receives files from a caller into the current directory room and collects the notices about
 * them. A single upload first reserves a holding file, then asks for a room and a description,
 * receives into that file and adds it to the room's upload list. With direct upload configured
 * there is no holding file, no questions and no list entry. A Zmodem batch is received by the
 * outside program, and the list it leaves is read back line by line. b.call.transfer.uploadPath
 * names the unfinished holding file throughout, so that any way out can remove it.
 */
#include "files/upload.h"

#include <fmt/printf.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/board.h"
#include "core/fileopen.h"
#include "core/stringutil.h"
#include "core/textnumbers.h"
#include "core/timer.h"
#include "files/fileenum.h"
#include "files/lineio.h"
#include "files/transferprogram.h"
#include "files/uploadlist.h"
#include "files/xmodem.h"
#include "formats/roomrecord.h"
#include "formats/userrecord.h"
#include "msgs/textcase.h"
#include "term/input.h"
#include "term/keywait.h"
#include "term/linewait.h"
#include "term/output.h"
#include "text/showfile.h"
#include "text/textresource.h"

namespace vlmr {

namespace {

constexpr int kHoldingCounters = 200;
constexpr size_t kRoomAnswerSize = 20;
constexpr size_t kDescriptionSize = 132;
constexpr size_t kBatchRoomLimit = 19, kBatchDescriptionLimit = 128;

bool isDirectory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isRegularFile(const std::string& path) {
    struct stat st;
    // lstat looks at the name itself, so a symbolic link is not taken for the file it points to.
    return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A name of the batch list that names a file of the upload directory a sender may have made: an
// ordinary file (not a link) right in it, and none of the room's own files (a name cut to fit the list
// could name zupfiles.id itself).
bool isReceivedFile(const std::string& dir, const std::string& name) {
    return isPlainName(name) && !isRoomDataName(name) && isRegularFile(makePath(dir, name));
}

// The room's directory as the upload is given it: a final separator removed.
std::string roomDirectory(const std::string& dirPath) {
    std::string d = dirPath;
    // The length test keeps a bare "/" from becoming empty.
    if (d.size() > 1 && d.back() == '/') d.pop_back();
    return d;
}

// A room name for the file: empty, or one that finds a directory room (exact name first, else a
// unique abbreviation).
bool isDirectoryRoomName(Board& b, const std::string& answer) {
    // An exact name wins at once, even after abbreviations have matched: with rooms Files and
    // Files2, "files" means the first. Otherwise every room in use that begins with the answer
    // counts, directory or not, so an abbreviation shared with an ordinary room is refused too. An
    // empty answer would match every room here, so run() accepts it before calling.
    int found = -1, matches = 0;
    for (size_t i = 0; i < b.roomtab.size(); ++i) {
        const auto& r = b.roomtab[i];
        if (!(r.flags & ROOM_INUSE)) continue;
        if (equalsIgnoreCase(r.name, answer)) {
            found = static_cast<int>(i);
            matches = 1;
            break;
        }
        if (startsWithIgnoreCase(r.name, answer)) {
            found = static_cast<int>(i);
            ++matches;
        }
    }
    // With no match `found` is still -1, and the test of matches keeps it from being used as an
    // index.
    return matches == 1 && (b.roomtab[static_cast<size_t>(found)].flags & ROOM_DIRECTORY);
}

}  // namespace

// Takes the first free name of the day, with counters 000 to 199, and records it in uploadPath for
// the later steps and the cleanup. When no counter gives a file, the File returned is empty and
// uploadPath is left as it was.
File createUploadFile(Board& b, const std::string& dir) {
    LocalTime now = b.clock.now();
    for (int counter = 0; counter < kHoldingCounters; ++counter) {
        std::string name = fmt::sprintf("%04d%02d%02d.%03d", now.year, now.month, now.day, counter);
        std::string path = makePath(dir, name);
        if (fileExists(resolveName(path))) continue;
        // "wbx": created here or not at all, so a holding file never overwrites one
        File f = openFile(path, "wbx", Share::None);
        // A failed open, such as another session taking the same name after the test above, just
        // moves on to the next counter.
        if (!f) continue;
        b.call.transfer.uploadPath = path;
        return f;
    }
    return {};
}

// Reads the next quoted value at or after `pos` and moves `pos` past its closing quote, so
// repeated calls take the fields of a line in turn. When no quote is left, `pos` goes to the end
// and later calls give empty values too. A value without a closing quote runs to the end of the
// line.
std::string readQuotedValue(const std::string& line, size_t& pos, size_t limit) {
    std::string value;
    size_t open = line.find('"', pos);
    if (open == std::string::npos) {
        pos = line.size();
        return value;
    }
    size_t i = open + 1;
    while (i < line.size() && line[i] != '"') {
        char c = line[i++];
        if (c == '\\') {
            if (i >= line.size()) break;
            char e = line[i++];
            switch (e | 0x20) {
                case 'r': value += '\r'; break;
                case 'n': value += '\n'; break;
                case 'f': value += '\f'; break;
                case 'g': value += '\a'; break;
                case 'b': value += '\b'; break;
                default:
                    if (e == '^' || e == '\\' || e == '"') value += e;
            }
        } else if (c == '^') {
            if (i >= line.size()) break;
            char e = line[i++];
            char up = (e >= 'a' && e <= 'z') ? static_cast<char>(e - 32) : e;
            // Caret notation for control characters: ^M is 0x4D - 0x40 = 13, and ^@ gives a zero
            // byte. A caret before anything else is dropped together with that character.
            if (up == '@' || (up >= 'A' && up <= 'Z')) value += static_cast<char>(up - 0x40);
        } else {
            value += c;
        }
    }
    pos = i < line.size() ? i + 1 : line.size();
    if (value.size() > limit) value.resize(limit - 1);
    return value;
}

namespace {

// The state of one upload while it runs. `kind` is 0 for plain text, 'z' for a Zmodem batch and
// 'Z' for a single Zmodem file; any other letter goes into the "%cmodem" prompt and to the
// built-in receiver. Notices are only gathered here; receiveUpload hands them back.
struct Upload {
    Board& b;
    char kind;
    std::string name;
    std::vector<UploadNotice> notices;

    const std::string& user() const { return b.call.curUser.userName; }
    const std::string& roomName() const { return b.call.roombuf.name; }
    // The flag true marks a notice for the aides.
    void aide(std::string text) { notices.push_back({true, std::move(text)}); }

    void batch(const std::string& dir, const std::string& uploadDir) {
        if (askYesNo(b, false, "Ready for Zmodem batch upload") != 1) return;
        endLine(b);
        lineDelay(b, b.modcfg.readyWaitTenths());
        // A list left by a batch that never ended (the board stopped in the middle) is not this one's.
        std::string listPath = makePath(uploadDir, kBatchList);
        unlink(resolveName(listPath).c_str());
        int result = runTransferProgram(b, formatTransferCommand(b.modcfg.zmodemBatchFormat, b.cfg.comPort + 1), dir);
        if (result < 0) showText(b, TEXT_PROGRAM_FAILED);
        // Any failure, including a program that did not start, discards the list, so nothing from
        // this batch is announced or entered in the upload list.
        if (result != 0) {
            unlink(resolveName(listPath).c_str());
            return;
        }
        // Resolved again because the file did not exist under any name before the program ran.
        listPath = resolveName(listPath);
        File list = openFile(listPath, "rt", Share::None);
        if (!list) {
            aide(fmt::sprintf("Zmodem batch upload without zupfiles.id by %s into %s", user(), roomName()));
            return;
        }
        std::string line;
        while (list.readLine(line)) {
            size_t pos = 0;
            // The three values must be read in this order, since each call goes on from where the
            // last one stopped.
            std::string file = readQuotedValue(line, pos, kBatchNameLimit);
            std::string room = readQuotedValue(line, pos, kBatchRoomLimit);
            std::string description = readQuotedValue(line, pos, kBatchDescriptionLimit);
            // whatever program wrote the list, a line names a file it received or nothing at all
            if (!isReceivedFile(uploadDir, file)) continue;
            aide(fmt::sprintf("File %s batch uploaded into %s by %s", file, roomName(), user()));
            appendUploadList(dir, {makePath(uploadDir, file), file, description, room, user()});
        }
        list.close();
        // Removed once it has been read, so that the same files are not announced again.
        unlink(listPath.c_str());
    }

    // Receives into `path`; true when the whole file arrived and is safely on disk.
    bool receiveByProtocol(const std::string& path) {
        File f = openFile(path, "wb", Share::None);
        if (!f || isDirectory(path)) {
            putLine(b, "Couldn't open file");
            return false;
        }
        bool writeFailed = false;
        if (kind == 0) {
            if (!(b.call.curUser.userFlags & USER_EXPERT)) showFile(b, "asciiup", FILE_BLURB);
            if (askYesNo(b, false, "Ready for Ascii upload") != 1) return false;
            for (;;) {
                int c = waitForKey(b);
                if (c < 0) continue;
                uint8_t byte = static_cast<uint8_t>(c);
                // After a failed write the loop still reads on to the end mark; stopping early
                // would leave the rest of the text to be taken as commands. The end mark itself is
                // written to the file as well.
                if (!f.write(std::span<const uint8_t>(&byte, 1))) writeFailed = true;
                if (byte == CPMEOF) break;
            }
            lineSettleAfterTextUpload(b);
            return f.close() && !writeFailed;
        }
        if (!(b.call.curUser.userFlags & USER_EXPERT)) showFile(b, "wcupload", FILE_BLURB);
        if (askYesNo(b, false, "Ready for %cmodem upload", kind) != 1) return false;
        // The callback gives -1 after a failed write and 1 otherwise. writeFailed remembers the
        // failure separately, so the upload counts as failed whatever the receiver returns.
        bool ok = xmodemReceive(b, [&](std::span<const uint8_t> bytes) {
            if (bytes.empty()) return 1;
            if (!f.write(bytes)) {
                writeFailed = true;
                return -1;
            }
            return 1;
        });
        // a full disk may show only when the last bytes are flushed
        bool stored = f.close();
        return ok && stored && !writeFailed;
    }

    void run() {
        std::string dir = roomDirectory(b.call.roombuf.dirPath);
        // A batch needs no name, because its list brings the names; any other kind without a name
        // ends here silently.
        if (kind == 'z') {
            showFile(b, "zbatchup", FILE_HELP);
        } else if (name.empty()) {
            return;
        }
        if (dir.empty() || !isDirectory(dir)) {
            showText(b, TEXT_NO_UPLOAD_DIRECTORY);
            aide(fmt::sprintf("Can't find upload directory \"%s\"!", dir));
            return;
        }
        if (kind == 'z') {
            batch(dir, dir);
            return;
        }
        bool direct = b.cfg.flags3 & CFG3_DIRECTUPLOAD;
        auto& uploadPath = b.call.transfer.uploadPath;
        uploadPath = dir;
        std::string room, description;
        if (!direct) {
            // Reserved before the questions, so a directory that cannot be written to is reported
            // before the caller types anything or sends the file.
            File holding = createUploadFile(b, dir);
            if (!holding) {
                uploadPath.clear();
                putLine(b, "Couldn't create temp file");
                return;
            }
            // Only the name is kept; the receiver opens the file again by its path.
            holding.close();
            for (;;) {
                room.clear();
                // From here on, giving up must go through dropHolding, or an empty holding file
                // would stay behind.
                if (askString(b, "room for file", room, kRoomAnswerSize, true) < 0) return dropHolding();
                if (room.empty() || isDirectoryRoomName(b, room)) break;
                showText(b, TEXT_UPLOAD_ROOM_NOT_DIRECTORY);
            }
            if (askString(b, "short description", description, kDescriptionSize, true) < 0) return dropHolding();
            toSentenceCase(description);
        }
        uint32_t saved = secondsLeft(b.clock, b.call.callTimer);
        bool good = false;
        if (kind == 'Z') {
            if (askYesNo(b, false, "Ready for Zmodem upload") == 1) {
                endLine(b);
                lineDelay(b, b.modcfg.readyWaitTenths());
                int result = runTransferProgram(
                    b, formatTransferCommand(b.modcfg.zmodemReceiveFormat, b.cfg.comPort + 1, uploadPath));
                if (result < 0) {
                    showText(b, TEXT_PROGRAM_FAILED);
                } else {
                    // The holding file existed before the program started, so exit code 0 alone
                    // does not prove that anything arrived: it must also hold at least one byte. A
                    // direct upload has no such file to look at, and the exit code decides.
                    File held = direct ? File() : openFile(uploadPath, "rb", Share::None);
                    good = result == 0 && (direct || (held && held.size() > 0));
                }
            }
        } else {
            good = receiveByProtocol(uploadPath);
        }
        startTimer(b.clock, b.call.callTimer, static_cast<uint16_t>(saved));
        if (!good) {
            // What arrived of a failed upload is removed, so no partial file waits for the aides.
            // In a direct upload uploadPath is the room's directory and is left alone.
            if (!direct && isRegularFile(uploadPath)) unlink(uploadPath.c_str());
            aide(fmt::sprintf("%s failed to upload %s", user(), name));
        } else if (direct) {
            // A direct upload gives two notices, one not marked for aides and one that is; a held
            // upload tells only the aides.
            notices.push_back({false, fmt::sprintf("File %s uploaded by %s", name, user())});
            aide(fmt::sprintf("File %s uploaded into %s by %s", name, roomName(), user()));
        } else {
            aide(fmt::sprintf("File %s uploaded as %s into %s by %s", name, uploadPath, roomName(), user()));
            // This entry ties the holding name to the name the caller gave, and is the only place
            // where the room and the description are kept.
            appendUploadList(b.call.roombuf.dirPath, {uploadPath, name, description, room, user()});
        }
        // Cleared last: from here on, the cleanup in receiveUpload can no longer remove the
        // finished file.
        uploadPath.clear();
    }

    void dropHolding() {
        auto& uploadPath = b.call.transfer.uploadPath;
        // An empty path or a directory fails this test, so the call does no harm when there is no
        // holding file.
        if (isRegularFile(uploadPath)) unlink(uploadPath.c_str());
        uploadPath.clear();
    }
};

}  // namespace

std::vector<UploadNotice> receiveUpload(Board& b, char kind, const std::string& name) {
    Upload u{b, kind, name, {}};
    try {
        u.run();
    } catch (...) {
        // The call ends in the middle (a hang-up, the board stopping): neither the holding file nor
        // what arrived of the upload stays, where every caller would see it listed.
        u.dropHolding();
        // Passed on so that the call still ends; notices gathered up to then are lost with `u`.
        throw;
    }
    // A member of a local object is not moved by itself on return; without std::move the vector
    // would be copied.
    return std::move(u.notices);
}

}  // namespace vlmr
