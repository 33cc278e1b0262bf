/*
 * Opens, closes and checks the system files whose handles live on the board. Opening goes file by
 * file and stops at the first failure, which either goes back as a status or ends the program
 * through the orderly exit. The check compares the open files with counts and base headers already
 * held on the board, so both must be loaded before it runs.
 */
#include "core/datafiles.h"

#include "core/board.h"
#include "core/fileopen.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>

#include "core/exit.h"

#include "formats/eventrecord.h"
#include "formats/msgbaseheader.h"
#include "formats/noderecord.h"

namespace vlmr {

namespace {

// Opens one data file the board keeps open; `optional`: a missing one is no error.
Status openDataFile(Board& b, File& f, const char* name, bool optional = false) {
    f = openUnbuffered(b.clock, name, "r+b", Share::DenyNone);
    if (f || (optional && errno == ENOENT)) return {};
    // Saved first, since building the message may change errno.
    int why = errno;
    return Status::error(why == ENOENT ? fmt::format("No file {}", name)
                                       : fmt::format("No file {} ({})", name, std::strerror(why)));
}

}  // namespace

Status tryOpenDataFiles(Board& b) {
    // The order decides which file is named when several will not open. Those opened before the
    // failure stay open.
    for (auto [file, name] : {std::pair{&b.msgFile, "vlmrmsg.sys"}, std::pair{&b.mailFile, "vlmrmail.sys"},
                              std::pair{&b.roomFile, "vlmrroom.sys"}, std::pair{&b.logFile, "vlmrlog.sys"}}) {
        if (Status opened = openDataFile(b, *file, name); !opened.ok()) return opened;
    }
    // The event file may be missing (no events); one that is there must open.
    if (Status opened = openDataFile(b, b.eventFile, kEventFile, true); !opened.ok()) return opened;
    if (Status opened = openDataFile(b, b.netFile, "vlmrnet.sys"); !opened.ok()) return opened;
    // Without the flag callLogFile is not opened here.
    if (b.cfg.flags & CFG_CALLLOG) return openDataFile(b, b.callLogFile, "calllog.sys");
    return {};
}

void openDataFiles(Board& b) {
    if (Status opened = tryOpenDataFiles(b); !opened.ok()) {
        b.operatorMessage(opened.message() + "\n");
        // Throws with code 2, the orderly exit that does not write the table file.
        shutdown(2);
    }
}

void closeDataFiles(Board& b) {
    b.msgFile.close();
    b.netFile.close();
    b.mailFile.close();
    b.roomFile.close();
    b.logFile.close();
    b.eventFile.close();
    b.callLogFile.close();
}

namespace {

Status checkRecordCount(const File& f, const char* name, size_t recordSize, size_t count) {
    // A file that is not open passes, which covers a missing event file.
    if (!f) return {};
    int64_t needed = static_cast<int64_t>(recordSize * count);
    // The size must match exactly: 3 records of 100 bytes need 300, and 299 or 400 both fail.
    if (f.size() != needed)
        return Status::error(fmt::format("{}: {} bytes, but the table file counts {} records of {} bytes", name,
                                         f.size(), count, recordSize));
    return {};
}

}  // namespace

Status checkDataFiles(const Board& b) {
    if (Status s = checkRecordCount(b.netFile, "vlmrnet.sys", NodeRecord::kSize, b.netBlock.nodeCount); !s.ok())
        return s;
    if (Status s = checkRecordCount(b.eventFile, kEventFile, EventDetail::kSize, b.cfg.eventCount); !s.ok()) return s;
    for (auto [file, header, name] : {std::tuple{&b.msgFile, &b.msgBaseHeader, "vlmrmsg.sys"},
                                      std::tuple{&b.mailFile, &b.mailBaseHeader, "vlmrmail.sys"}}) {
        // The header comes from the board's copy, not from the file; a size of -1 marks a file
        // that is not open.
        Status sound = validateBaseHeader(MsgBaseHeader::decode(*header), *file ? file->size() : -1);
        if (!sound.ok()) return sound.withContext(std::string(name) + ": ");
    }
    return {};
}

}  // namespace vlmr
