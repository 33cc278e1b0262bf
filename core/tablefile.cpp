/*
 * Moves the board's tables between memory and two files, the table file and the user index, and
 * reads the message and mail base headers along with them. A load checks the sizes at the head of
 * the table file, fills the board block by block, and only then turns to the other files, because
 * the index needs the slot count just read. With deleteAfter the table file waits under a second
 * name meanwhile, so that a failure can bring it back; at start-up it may stay there until
 * releaseHeldTables or restoreHeldTables settles it. Writing encodes the same blocks in the same
 * order, so the loader and encodeTables must change together.
 */
#include "core/tablefile.h"

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "core/board.h"
#include "core/exit.h"
#include "core/fileopen.h"
#include "formats/bytes.h"
#include "platform/filegroup.h"

namespace vlmr {

namespace {

constexpr const char* kHeldTableFile = "vlmrtabl.ld~";  // the table file between its read and success

// Why a load failed: kept apart from the file so that the board can tell which file is at fault.
struct LoadFailure {
    // Points at a string literal, so it needs no owner. Some messages end in a line feed and some
    // do not; withoutNewline evens that out.
    const char* message;            // the loader's own words
    const char* file = kTableFile;  // the file that would not load
};

// The first of vlmrtabl.bad, vlmrtabl.bad.1, ... that does not exist yet.
std::string asideName() {
    std::string name = "vlmrtabl.bad";
    // With vlmrtabl.bad and vlmrtabl.bad.1 both present, the loop tries .1, then .2, and returns
    // the latter.
    for (int n = 1; fileExists(name); ++n) name = fmt::format("vlmrtabl.bad.{}", n);
    return name;
}

// A load step's failure, if it failed.
using LoadStep = std::optional<LoadFailure>;

// An empty result means success, so `if (LoadStep failed = ...)` is entered on failure only.
LoadStep readBlock(File& f, std::span<uint8_t> out, const char* failure, const char* file = kTableFile) {
    if (!f.readExact(out)) return LoadFailure{failure, file};
    return std::nullopt;
}

LoadStep readPath(File& f, TablePath& p, const char* failure) {
    if (LoadStep failed = readBlock(f, p.raw, failure)) return failed;
    p.value = le::getStr(p.raw, 0, TablePath::kSize);
    return std::nullopt;
}

void encodePath(const TablePath& p, std::vector<uint8_t>& out) {
    // Starts from the raw bytes that were read, so whatever putStr leaves untouched is written
    // back as it came.
    std::array<uint8_t, TablePath::kSize> bytes = p.raw;
    le::putStr(bytes, 0, TablePath::kSize, p.value);
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// The loader and the encoder both ask this. The header holds no size for the node table, so a
// different answer on one side would shift the paths that follow it.
bool nettabPresent(const Board& b) { return (b.netBlock.netFlags & NET_ON) && b.netBlock.nodeCount != 0; }

// The failure names this file and not the table file; loadTablesOrExit relies on that to keep a
// sound table file in place.
LoadStep readHeader(Board& b, const char* name, std::array<uint8_t, kBaseHeaderSize>& header, const char* missing,
                    const char* shortRead) {
    File f = openUnbuffered(b.clock, name, "rb", Share::None);
    if (!f) return LoadFailure{missing, name};
    return readBlock(f, header, shortRead, name);
}

// Fills the board as it goes, so a failure half-way leaves the earlier blocks already replaced.
LoadStep loadTableBlocks(Board& b, File& f) {
    std::array<uint8_t, 12> header{};
    if (!f.readExact(header)) return LoadFailure{"old table"};
    uint16_t words[6];
    // The words are the sizes of the configuration, modem configuration, room table, log table,
    // event table and net block. The header puts rooms before logs, but the data below has the
    // logs first.
    for (int i = 0; i < 6; ++i) words[i] = le::get16(header, 2 * i);
    if (words[0] != ConfigRecord::kSize || words[1] != ModCfgRecord::kSize) return LoadFailure{"old table"};

    // loadQuietly belongs to the running board, so the value from the file must not replace it.
    uint8_t quiet = b.cfg.loadQuietly;
    std::array<uint8_t, ConfigRecord::kSize> cfgBytes{};
    if (LoadStep failed = readBlock(f, cfgBytes, "cfg ld")) return failed;
    b.cfg = ConfigRecord::decode(cfgBytes);
    b.cfg.loadQuietly = quiet;

    std::array<uint8_t, ModCfgRecord::kSize> modBytes{};
    if (LoadStep failed = readBlock(f, modBytes, "modcfg ld")) return failed;
    b.modcfg = ModCfgRecord::decode(modBytes);

    if (words[5] != NetBlock::kSize) return LoadFailure{"old table"};
    std::array<uint8_t, NetBlock::kSize> netBytes{};
    f.read(netBytes);  // as the board always has: a short net block is not a failure of its own
    b.netBlock = NetBlock::decode(netBytes);

    // The sizes in the header are 16-bit products and are compared as such.
    if (words[2] != static_cast<uint16_t>(b.cfg.roomSlots * RoomTabEntry::kSize) ||
        words[3] != static_cast<uint16_t>(b.cfg.logSlots * LogTabEntry::kSize) ||
        words[4] != static_cast<uint16_t>(b.cfg.eventCount * EventEntry::kSize))
        return LoadFailure{"old table"};

    // The buffers use the full product, not the 16-bit header word: a table of 70000 bytes has
    // 4464 in the header, yet all 70000 are read.
    std::vector<uint8_t> logBytes(size_t{b.cfg.logSlots} * LogTabEntry::kSize);
    std::vector<uint8_t> roomBytes(size_t{b.cfg.roomSlots} * RoomTabEntry::kSize);
    if (LoadStep failed = readBlock(f, logBytes, "logtab ld")) return failed;
    if (LoadStep failed = readBlock(f, roomBytes, "roomtab ld")) return failed;
    b.logtab.clear();
    for (size_t i = 0; i < b.cfg.logSlots; ++i)
        b.logtab.push_back(LogTabEntry::decode(std::span(logBytes).subspan(i * LogTabEntry::kSize)));
    b.roomtab.clear();
    for (size_t i = 0; i < b.cfg.roomSlots; ++i)
        b.roomtab.push_back(RoomTabEntry::decode(std::span(roomBytes).subspan(i * RoomTabEntry::kSize)));

    b.eventtab.clear();
    if (words[4] != 0) {
        std::vector<uint8_t> eventBytes(size_t{b.cfg.eventCount} * EventEntry::kSize);
        if (LoadStep failed = readBlock(f, eventBytes, "event ld")) return failed;
        for (size_t i = 0; i < b.cfg.eventCount; ++i)
            b.eventtab.push_back(EventEntry::decode(std::span(eventBytes).subspan(i * EventEntry::kSize)));
    }

    b.nettab.clear();
    if (nettabPresent(b)) {
        std::array<uint8_t, NetTabEntry::kSize> entry{};
        // The node count comes from the net block, which therefore has to be decoded before this
        // point.
        for (size_t i = 0; i < b.netBlock.nodeCount; ++i) {
            if (LoadStep failed = readBlock(f, entry, "nettab ld")) return failed;
            b.nettab.push_back(NetTabEntry::decode(entry));
        }
    }

    if (LoadStep failed = readPath(f, b.dszPath, "dsz ld")) return failed;
    if (LoadStep failed = readPath(f, b.redirPath, "redir ld")) return failed;
    return readPath(f, b.doorwayPath, "doorway ld");
}

LoadStep loadUserIndex(Board& b) {
    File f = safeOpen(b.clock, kUserIndexFile, "rb", Share::None);
    if (!f) return LoadFailure{"no user idx\n", kUserIndexFile};
    // One name for each log slot, so the configuration must be loaded first. The names not reached
    // before a short read stay empty.
    b.usernames.assign(b.cfg.logSlots, std::string());
    std::array<uint8_t, kUserNameSize> rec{};
    for (auto& name : b.usernames) {
        if (LoadStep failed = readBlock(f, rec, "name ld", kUserIndexFile)) return failed;
        name = le::getStr(rec, 0, kUserNameSize - 1);
    }
    return std::nullopt;
}

}  // namespace

namespace {

// Reads every file of the load. On a failure the board's files are as the failure left them: `held`
// tells whether the table file has been moved to kHeldTableFile.
LoadStep readAllTables(Board& b, bool deleteAfter, bool& held) {
    {
        // The inner braces close the table file before it is renamed below.
        File f = safeOpen(b.clock, kTableFile, "rb", Share::None);
        if (!f) return LoadFailure{"no table\n"};
        if (LoadStep failed = loadTableBlocks(b, f)) return failed;
    }
    // The table file is no longer the board's once every block is read. It is kept under another
    // name until the rest has loaded, so that a failure below still has it to move aside.
    if (deleteAfter) {
        if (rename(kTableFile, kHeldTableFile) != 0) return LoadFailure{"no table\n"};
        // Set only once the rename has worked, so the caller knows which of the two names holds
        // the file.
        held = true;
    }
    if (LoadStep failed = loadUserIndex(b)) return failed;
    if (LoadStep failed = readHeader(b, "vlmrmsg.sys", b.msgBaseHeader, "No vlmrmsg.sys?", "msg header ld"))
        return failed;
    if (LoadStep failed = readHeader(b, "vlmrmail.sys", b.mailBaseHeader, "No vlmrmail.sys?", "mail header ld"))
        return failed;
    // Reached only when everything has loaded. Without holdTableFile the held copy is deleted at
    // once.
    if (held && b.holdTableFile)
        b.tableFileHeld = true;  // until the start is done: releaseHeldTables or restoreHeldTables
    else if (held)
        remove(kHeldTableFile);
    return std::nullopt;
}

std::string withoutNewline(std::string message) {
    if (!message.empty() && message.back() == '\n') message.pop_back();
    return message;
}

}  // namespace

// The variant that returns to its caller: a failure reads like "vlmrmsg.sys: No vlmrmsg.sys?". The
// tables in memory may be partly replaced by then.
Status loadTables(Board& b, bool deleteAfter) {
    bool held = false;
    std::optional<LoadFailure> failure = readAllTables(b, deleteAfter, held);
    if (!failure) return {};
    if (held) rename(kHeldTableFile, kTableFile);  // the files stay as they were
    return Status::error(fmt::format("{}: {}", failure->file, withoutNewline(failure->message)));
}

void loadTablesOrExit(Board& b, bool deleteAfter) {
    bool held = false;
    std::optional<LoadFailure> failure = readAllTables(b, deleteAfter, held);
    if (!failure) return;
    std::string message = withoutNewline(failure->message);
    // The string_view makes this compare the characters; two plain pointers would be compared by
    // address.
    if (std::string_view(failure->file) != kTableFile) {
        // The table file is sound: it stays as it was.
        if (held) rename(kHeldTableFile, kTableFile);
        b.operatorMessage(
            fmt::format("{}\n{} cannot be loaded; the table file is kept as it was.\n", message, failure->file));
        // runExitPath does not run shutdownSteps for a ProgramExit, so half-loaded tables are not
        // written out.
        throw ProgramExit{2};
    }
    b.operatorMessage(failure->message);
    // When stripping changed nothing, the message had no line feed, and one is put in front here:
    // "cfg ld" needs it, "no table\n" does not.
    b.operatorMessage(fmt::format("{}{} cannot be loaded.\n", message == failure->message ? "\n" : "", kTableFile));
    if (!fileExists(kTableFile) && !held) {
        b.operatorMessage("(run vlmrcnfg in this directory: it rebuilds the table file from the data files)\n");
        throw ProgramExit{2};
    }
    // Moving the file aside keeps its contents for the operator, and a free name is chosen so that
    // an earlier one is not overwritten.
    std::string aside = asideName();
    if (rename(held ? kHeldTableFile : kTableFile, aside.c_str()) == 0)
        b.operatorMessage(fmt::format("\nThe table file was kept as {}.\n", aside));
    throw ProgramExit{2};
}

void releaseHeldTables(Board& b) {
    // The start is done: a later load (after an outside program) deletes the table file as it reads it.
    b.holdTableFile = false;
    if (!b.tableFileHeld) return;
    remove(kHeldTableFile);
    b.tableFileHeld = false;
}

// The exit path calls this from shutdownSteps and again at the end of runExitPath; the cleared
// flag makes the second call do nothing. It is cleared even when the rename fails.
void restoreHeldTables(Board& b) {
    if (!b.tableFileHeld) return;
    if (rename(kHeldTableFile, kTableFile) == 0) syncDirectoryOf(kTableFile);
    b.tableFileHeld = false;
}

// Covers a run that ended while the file was held. An existing table file wins over the held one.
// Call it before a load, not during a hold, where it would put the file back while tableFileHeld
// stays set.
void recoverHeldTables() {
    if (!fileExists(kTableFile) && fileExists(kHeldTableFile) && rename(kHeldTableFile, kTableFile) == 0)
        syncDirectoryOf(kTableFile);
}

std::vector<uint8_t> encodeUserIndex(const Board& b) {
    // The index has logSlots entries whatever the size of usernames: missing names stay zero
    // bytes, surplus ones are left out.
    std::vector<uint8_t> index(size_t{b.cfg.logSlots} * kUserNameSize, 0);
    for (size_t i = 0; i < b.cfg.logSlots && i < b.usernames.size(); ++i)
        le::putStr(std::span(index).subspan(i * kUserNameSize, kUserNameSize), 0, kUserNameSize, b.usernames[i]);
    return index;
}

std::vector<uint8_t> encodeTables(const Board& b) {
    std::vector<uint8_t> out;
    auto word = [&out](uint16_t v) {
        // Low byte first, so 1234h is written as 34h 12h, as le::get16 reads it back.
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    };
    word(ConfigRecord::kSize);
    word(ModCfgRecord::kSize);
    word(static_cast<uint16_t>(b.cfg.roomSlots * RoomTabEntry::kSize));
    word(static_cast<uint16_t>(b.cfg.logSlots * LogTabEntry::kSize));
    word(static_cast<uint16_t>(b.cfg.eventCount * EventEntry::kSize));
    word(NetBlock::kSize);
    auto cfgBytes = b.cfg.encode();
    out.insert(out.end(), cfgBytes.begin(), cfgBytes.end());
    auto modBytes = b.modcfg.encode();
    out.insert(out.end(), modBytes.begin(), modBytes.end());
    auto netBytes = b.netBlock.encode();
    out.insert(out.end(), netBytes.begin(), netBytes.end());

    // The span is taken after the resize, which may move the buffer; `encodeInto` must not keep it
    // beyond the call.
    auto append = [&out](size_t size, auto&& encodeInto) {
        size_t at = out.size();
        out.resize(at + size);
        encodeInto(std::span(out).subspan(at, size));
    };
    // Slots beyond the table in memory are written as default entries, so that the block has the
    // size the header promises.
    for (size_t i = 0; i < b.cfg.logSlots; ++i)
        append(LogTabEntry::kSize,
               [&](std::span<uint8_t> s) { (i < b.logtab.size() ? b.logtab[i] : LogTabEntry{}).encode(s); });
    for (size_t i = 0; i < b.cfg.roomSlots; ++i)
        append(RoomTabEntry::kSize,
               [&](std::span<uint8_t> s) { (i < b.roomtab.size() ? b.roomtab[i] : RoomTabEntry{}).encode(s); });
    for (size_t i = 0; i < b.cfg.eventCount; ++i)
        append(EventEntry::kSize,
               [&](std::span<uint8_t> s) { (i < b.eventtab.size() ? b.eventtab[i] : EventEntry{}).encode(s); });
    if (nettabPresent(b))
        for (size_t i = 0; i < b.netBlock.nodeCount; ++i)
            append(NetTabEntry::kSize,
                   [&](std::span<uint8_t> s) { (i < b.nettab.size() ? b.nettab[i] : NetTabEntry{}).encode(s); });
    encodePath(b.dszPath, out);
    encodePath(b.redirPath, out);
    encodePath(b.doorwayPath, out);
    return out;
}

Status writeTables(Board& b, bool freeAfter) {
    // Both files go into one group because the index is read back by the log slot count stored in
    // the table file.
    FileGroup group;
    group.add(kTableFile, encodeTables(b));
    group.add(kUserIndexFile, encodeUserIndex(b));
    if (Status written = group.commit(); !written.ok()) {
        b.operatorMessage("Can't make " + written.message() + "\n");
        // A failed commit returns before anything is freed, so the tables are still in memory.
        return written;
    }
    // After this the lists are empty, and another writeTables would write default entries and
    // blank names in their place. The configuration, net block and paths are kept.
    if (freeAfter) {
        b.nettab.clear();
        b.usernames.clear();
        b.eventtab.clear();
        b.roomtab.clear();
        b.logtab.clear();
    }
    return {};
}

}  // namespace vlmr
