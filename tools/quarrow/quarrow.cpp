#include "tools/quarrow/quarrow.h"

#include <fmt/format.h>

#include <algorithm>

#include "calllog/calllogdisplay.h"
#include "core/board.h"
#include "core/exit.h"
#include "core/fileopen.h"
#include "core/tablefile.h"
#include "formats/calllogrecord.h"

namespace vlmr {

namespace {

constexpr int kCtrlA = 1;
constexpr int kCtrlC = 3;
constexpr int kCtrlS = 0x13;

// After each record: Ctrl-C or Ctrl-A stops the listing, Ctrl-S pauses it until the next key.
bool stopRequested(const ViewerKeys& keys) {
    int key = keys(false);
    if (key == kCtrlS) key = keys(true);
    return key == kCtrlC || key == kCtrlA;
}

// `sizeFromFile`: no table file to say how many records the log holds (the board is running, and
// the table file exists only while it is down): the file's own length says it.
int listCallLog(Board& b, std::FILE* out, const ViewerKeys& keys, bool sizeFromFile) {
    // Shared with the board, which keeps the file open for writing while it runs.
    File f = safeOpen(b.clock, kCallLogFile, "rb", Share::DenyNone);
    if (sizeFromFile && f) {
        int64_t records =
            (f.size() - static_cast<int64_t>(kCallLogHeaderSize)) / static_cast<int64_t>(CallLogRecord::kSize);
        b.cfg.callLogSize = static_cast<uint16_t>(std::clamp<int64_t>(records, 0, 65535));
    }
    const uint16_t size = b.cfg.callLogSize;
    fmt::print(out, "For {} entries\n", size);
    if (!f) {
        fmt::print(out, "Can't open {}\n", kCallLogFile);
        return 2;
    }
    if (f.size() > callLogFileSize(size)) {
        fmt::print(out, "{}: {} bytes, more than its {} records: it is damaged\n", kCallLogFile, f.size(), size);
        return 1;
    }
    std::array<uint8_t, 2> next{};
    if (size != 0 && !f.readExact(next)) {
        fmt::print(out, "Error reading {}\n", kCallLogFile);
        return 1;
    }
    uint32_t slot = next[0] | (next[1] << 8);
    if (size != 0 && slot >= size) {
        fmt::print(out, "{}: next slot {} lies outside its {} records\n", kCallLogFile, slot, size);
        return 1;
    }
    for (uint32_t n = 0; n < size; ++n, slot = slot + 1 >= size ? 0 : slot + 1) {
        CallLogRecord r;
        if (!readCallLogRecord(f, slot, r)) {
            fmt::print(out, "Error reading {}\n", kCallLogFile);
            return 1;
        }
        std::string line = callLogLine(r, CallLogReader::Viewer);
        if (!line.empty()) fmt::print(out, "{}\n", line);
        std::fflush(out);
        if (stopRequested(keys)) break;
    }
    return 0;
}

}  // namespace

int runQuarrow(Board& b, std::FILE* out, const ViewerKeys& keys) {
    fmt::print(out, "Quarrow version 1.01(3).\n");
    std::fflush(out);
    bool sizeFromFile = !fileExists(kTableFile);
    if (!sizeFromFile) {
        b.cfg.loadQuietly = 1;  // a viewer leaves a damaged table file where it is
        if (Status loaded = loadTables(b, false); !loaded.ok()) {
            fmt::print(out, "{}: {}\n", kTableFile, loaded.message());
            return 2;
        }
    }
    return listCallLog(b, out, keys, sizeFromFile);
}

}  // namespace vlmr
