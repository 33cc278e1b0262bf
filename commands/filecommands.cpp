/*
 * Handles the file codes of the Read and Enter menus: directories, downloads and uploads first
 * pass tests on the room's flags, the caller's flags and the board's configuration, then the work
 * goes to the listing or transfer code. The two public functions return whether the code was
 * theirs, so a refusal shows its text and still gives true. A download passes its choices through
 * b.call.transfer, which is filled before the first file is handled and read again at the end.
 */
#include "commands/filecommands.h"

#include "core/board.h"
#include "core/textnumbers.h"
#include "files/archivelisting.h"
#include "files/download.h"
#include "files/foreachfile.h"
#include "files/listing.h"
#include "files/upload.h"
#include "formats/roomrecord.h"
#include "formats/userrecord.h"
#include "posting/notices.h"
#include "rooms/roomaccess.h"
#include "term/input.h"
#include "term/output.h"
#include "text/commandcodes.h"
#include "text/textresource.h"

namespace vlmr {

namespace {

bool roomHas(const Board& b, uint16_t flag) { return (b.call.roombuf.flags & flag) != 0; }
bool userHas(const Board& b, uint16_t flag) { return (b.call.curUser.userFlags & flag) != 0; }
// Listings and downloads accept ROOM_UNLOGGEDDL in place of this, so a single room can be open to
// callers without a login; uploads make no such exception.
bool unloggedMayTransfer(const Board& b) { return b.call.loggedIn || (b.cfg.flags & CFG_UNLOGGEDFILES); }

bool listingAllowed(Board& b) {
    if (!unloggedMayTransfer(b) && !roomHas(b, ROOM_UNLOGGEDDL)) {
        showText(b, TEXT_UNLOGGED_LIST);
        return false;
    }
    if (!roomHas(b, ROOM_DIRECTORY)) {
        showText(b, TEXT_NOT_DIRECTORY_ROOM);
        return false;
    }
    if (!roomHas(b, ROOM_VISIBLEDIR) && !userHas(b, USER_AIDE) && !roomAideHere(b)) {
        showText(b, TEXT_DIRECTORY_HIDDEN);
        return false;
    }
    return true;
}

bool downloadAllowed(Board& b) {
    // The anytime-net window keeps the line for network traffic: no download may hold it then.
    if (b.anytimeNetNow) {
        showText(b, TEXT_NET_WINDOW_OPEN);
        return false;
    }
    if (!unloggedMayTransfer(b) && !roomHas(b, ROOM_UNLOGGEDDL)) {
        showText(b, TEXT_UNLOGGED_DOWNLOAD);
        return false;
    }
    if (!roomHas(b, ROOM_DIRECTORY)) {
        showText(b, TEXT_NOT_DIRECTORY_ROOM);
        return false;
    }
    // The sysop gets past a room without ROOM_DOWNLOAD, but the next test has no exception:
    // USER_NODOWNLOAD stops him too.
    if (!roomHas(b, ROOM_DOWNLOAD) && !userHas(b, USER_SYSOP)) {
        showText(b, TEXT_NO_DOWNLOADS);
        return false;
    }
    if (userHas(b, USER_NODOWNLOAD)) {
        showText(b, TEXT_DOWNLOADS_TAKEN_AWAY);
        return false;
    }
    if (b.call.menuArg.empty()) {
        showText(b, TEXT_NO_DOWNLOAD_NAME);
        return false;
    }
    return true;
}

void download(Board& b, int code) {
    if (!downloadAllowed(b)) return;
    std::string dir = b.call.roombuf.dirPath;
    std::string spec = b.call.menuArg;
    auto& t = b.call.transfer;
    // Clears what an earlier download left; a stale 1 would end this call at the last line.
    t.hangUpAnswer = -1;
    bool xmodem = code == READ_XMODEM_FILE || code == READ_XMODEM_1K_FILE;
    // READ_FILE and READ_TEXTFILE give 0. Both Xmodem codes give 'X' and differ only in
    // longBlocks, so READ_XMODEM_1K_FILE becomes 'X' with true.
    t.protocol = xmodem ? 'X' : code == READ_YMODEM_FILE ? 'Y' : code == READ_ZMODEM_FILE ? 'Z' : 0;
    t.longBlocks = code == READ_XMODEM_1K_FILE;
    // Zmodem takes the whole spec in one call; the other codes go through forEachFile, which hands
    // over one path at a time.
    if (code == READ_ZMODEM_FILE) {
        zmodemDownload(b, dir, spec);
    } else if (code == READ_TEXTFILE) {
        forEachFile(
            b, [&](const std::string& path) { showTextFile(b, path); }, dir, spec);
    } else {
        forEachFile(
            b, [&](const std::string& path) { downloadFile(b, path); }, dir, spec);
    }
    if (t.hangUpAnswer == 1) hangUpAfterTransfer(b);
}

}  // namespace

bool fileReadCommand(Board& b, int code) {
    switch (code) {
        case READ_DIRECTORY:
        case READ_EXTENDED_DIRECTORY:
            if (listingAllowed(b)) listDirectory(b, code == READ_EXTENDED_DIRECTORY, b.call.menuArg);
            return true;
        case READ_INFO_FILE: showInfoFile(b, true); return true;
        case READ_ARCHIVE_FILE: archiveListing(b, b.call.menuArg); return true;
        case READ_FILE:
        case READ_TEXTFILE:
        case READ_XMODEM_FILE:
        case READ_XMODEM_1K_FILE:
        case READ_YMODEM_FILE:
        case READ_ZMODEM_FILE: download(b, code); return true;
        default: return false;
    }
}

bool fileEnterCommand(Board& b, int code) {
    // Every case that does not return sets this. The lower-case 'z' marks the batch, the one kind
    // that needs no name from the caller.
    char kind;
    switch (code) {
        case ENTER_ASCII_FILE: kind = 0; break;
        case ENTER_XMODEM_FILE: kind = 'X'; break;
        case ENTER_YMODEM_FILE: kind = 'Y'; break;
        case ENTER_ZMODEM_FILE: kind = 'Z'; break;
        case ENTER_ZMODEM_BATCH: kind = 'z'; break;
        default: return false;
    }
    atLineStart(b);
    if (!unloggedMayTransfer(b)) {
        showText(b, TEXT_UNLOGGED_UPLOAD);
        return true;
    }
    if (!roomHas(b, ROOM_DIRECTORY)) {
        showText(b, TEXT_NOT_DIRECTORY_ROOM);
        return true;
    }
    if (!roomHas(b, ROOM_UPLOAD)) {
        showText(b, TEXT_NO_UPLOADS);
        return true;
    }
    if (kind != 'z' && b.call.menuArg.empty()) {
        showText(b, TEXT_NO_UPLOAD_NAME);
        return true;
    }
    // a name given for the upload is a plain name, like every name a caller types
    if (kind != 'z' && !isPlainFileSpec(b.call.menuArg)) {
        showText(b, TEXT_NO_UPLOAD_NAME);
        return true;
    }
    bool hangUp = false;
    // Asked before the transfer starts. An ASCII upload (kind 0) skips the question, and only an
    // answer of 1 counts as yes.
    if (kind != 0) hangUp = askYesNoText(b, false, fetchText(b, TEXT_HANG_UP_QUESTION)) == 1;
    // The notices are posted before the hang-up below, so they do not depend on the line staying
    // up.
    for (const auto& notice : receiveUpload(b, kind, b.call.menuArg))
        postNoticeInRoom(b, notice.inAideRoom ? AIDE : b.call.curRoomNo, notice.text);
    if (hangUp) hangUpAfterTransfer(b);
    return true;
}

}  // namespace vlmr
