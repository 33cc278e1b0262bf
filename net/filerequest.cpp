/*
 * Collects the sysop's answers for a file request or a file sending and leaves them as one record
 * in the chosen node's spool file. Both commands go the same way: pick and load the node, fill the
 * record, append it, and last set the node's waiting flag. A question left unanswered ends the
 * command before the spool is touched, so no half-filled record gets there.
 */
#include "net/filerequest.h"

#include <string>
#include <vector>

#include "core/board.h"
#include "core/fileopen.h"
#include "core/textnumbers.h"
#include "files/fileenum.h"
#include "formats/spoolrecords.h"
#include "net/nodeprompts.h"
#include "netdata/netspool.h"
#include "netdata/nodetable.h"
#include "term/input.h"
#include "term/output.h"
#include "text/textresource.h"

namespace vlmr {

namespace {

// The node named at `prompt`, loaded into nodeBuf; none when none is chosen ("&L" is no node).
std::optional<int> askNode(Board& b, const char* prompt) {
    std::string name;
    if (askNodeName(b, prompt, name) != 1 || isGroupName(name)) return std::nullopt;
    const std::optional<int> slot = findNodeByName(b, name);
    // nodeBuf is loaded only once the name is found; requestFile's next prompt takes the node's
    // name from it.
    if (slot) loadNode(b, *slot);
    return slot;
}

// An aborted entry and an empty one both give false, so callers have a single test for giving up.
bool askField(Board& b, std::string_view prompt, std::string& answer, size_t size) {
    return askString(b, prompt, answer, size, true) != KEY_ABORTED && !answer.empty();
}

bool hasWildcard(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }

// The name the received file gets in `dir`; empty when the sysop gives none. A file of that name in
// the directory is overwritten only when the sysop says so.
std::string askLocalName(Board& b, const std::string& dir) {
    for (;;) {
        std::string name;
        if (!askField(b, "name the file will be stored under on this system", name, FileRequestRecord::kLocalField))
            return {};
        if (!fileExists(makePath(dir, name))) return name;
        printOutLine(b, "%s exists, and will be overwritten", name);
        // Without a yes the loop asks for another name; an empty name is the way out.
        if (askYesNo(b, false, "Is this what you want") == 1) return name;
    }
}

}  // namespace

void requestFile(Board& b) {
    const std::optional<int> found = askNode(b, "system to request file from");
    if (!found) return;
    const int slot = *found;
    FileRequestRecord r;
    if (!askField(b, fmt::sprintf("room on %s that has the file", b.nodeBuf.nodeName), r.roomName,
                  FileRequestRecord::kRoomField) ||
        !askField(b, "filename", r.fileName, FileRequestRecord::kFileField))
        return;
    if (getDirectory(b, "directory to store received file(s) in", r.localDir, FileRequestRecord::kDirField) != 1)
        return;
    // A pattern may bring in several files, which one local name cannot fit, so none is asked for.
    if (hasWildcard(r.fileName)) {
        putLine(b, "Ambiguous requests may result in overwriting");
    } else {
        r.localName = askLocalName(b, r.localDir);
        if (r.localName.empty()) return;
    }
    const std::string spool = requestSpoolName(b, slot);
    if (Status s = appendSpoolRecord(b, spool, r.encode()); !s.ok()) {
        b.operatorMessage(s.message() + "\n");
        printOutLine(b, "Couldn't append to '%s'?", spool);
        return;
    }
    // Comes after the append: a failed one returns above, and the flag would announce a request
    // the spool does not hold.
    setNodeFlag(b, slot, NODE_REQUESTS_WAITING);
}

void sendFiles(Board& b) {
    const std::optional<int> found = askNode(b, "system");
    if (!found) return;
    const int slot = *found;
    FileSendRecord r;
    if (!askField(b, "filespec", r.fileSpec, FileSendRecord::kSize)) return;
    // "/files/a*.zip" splits into "/files/" and "a*.zip"; without a slash the directory is empty
    // and the whole text is the pattern.
    const size_t cut = r.fileSpec.rfind('/');
    const std::string dir = cut == std::string::npos ? std::string() : r.fileSpec.substr(0, cut + 1);
    std::vector<std::string> names;
    // The names found are only proof that something matches now: the record keeps the filespec as
    // typed.
    if (findFiles(dir, cut == std::string::npos ? r.fileSpec : r.fileSpec.substr(cut + 1), names) ==
        EnumResult::NoMatch) {
        showText(b, TEXT_FILE_MISSING, r.fileSpec);
        return;
    }
    const std::string spool = sendSpoolName(b, slot);
    if (Status s = appendSpoolRecord(b, spool, r.encode()); !s.ok()) {
        b.operatorMessage(s.message() + "\n");
        printOutLine(b, "Couldn't open %s", spool);
        return;
    }
    setNodeFlag(b, slot, NODE_SENDS_WAITING);
}

}  // namespace vlmr
