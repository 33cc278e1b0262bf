#include "core/datafiles.h"

#include "core/board.h"
#include "core/fileopen.h"

#include <fmt/format.h>

#include <cerrno>

#include "formats/eventrecord.h"
#include "formats/msgbaseheader.h"
#include "formats/noderecord.h"

void openDataFiles(Board& b) {
    b.msgFile = openSysFile(b, "vlmrmsg.sys");
    b.mailFile = openSysFile(b, "vlmrmail.sys");
    b.roomFile = openSysFile(b, "vlmrroom.sys");
    b.logFile = openSysFile(b, "vlmrlog.sys");
    // The event file may be missing (no events); one that is there must open.
    b.eventFile = openUnbuffered(b.clock, kEventFile, "r+b", Share::DenyNone);
    if (!b.eventFile && errno != ENOENT) b.eventFile = openSysFile(b, kEventFile);
    b.netFile = openSysFile(b, "vlmrnet.sys");
    if (b.cfg.flags & CFG_CALLLOG) b.callLogFile = openSysFile(b, "calllog.sys");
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
    if (!f) return {};
    int64_t needed = static_cast<int64_t>(recordSize * count);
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
        Status sound = validateBaseHeader(MsgBaseHeader::decode(*header), *file ? file->size() : -1);
        if (!sound.ok()) return sound.withContext(std::string(name) + ": ");
    }
    return {};
}
