/*
 * Keeps a text log of message keys and, in memory, the set of keys that has() answers from. A
 * tosser calls open() once, then for each message begin(), the store and done(), in that order; an
 * entry line carries the place so that open() can ask the board itself whether the last message
 * arrived. Since a done line bears no key and belongs to the entry above it, one message must be
 * finished before the next is begun.
 */
#include "net/tosslog.h"

#include <fmt/format.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "core/board.h"
#include "msgs/msglist.h"
#include "rooms/roomfile.h"
#include "users/userlog.h"

namespace vlmr {

namespace {

constexpr size_t kMaxEntries = 40000;  // past this the older half is dropped
constexpr std::string_view kDone = "D";

struct Entry {
    TossPlace where;
    std::string key;
    bool finished = false;
    int64_t offset = 0;  // where its line begins
};

// "T M|R slot msgNo sector key"
bool parseEntry(const std::string& line, Entry& e) {
    char kind = 0;
    int slot = 0;
    unsigned long no = 0;
    unsigned sector = 0;
    int used = 0;
    // The %n stores how many characters were read but does not count in sscanf's result, which is
    // therefore 4. For "T R 12 345 678 K 1" used is 15 and the key is "K 1", its blank included.
    if (std::sscanf(line.c_str(), "T %c %d %lu %u %n", &kind, &slot, &no, &sector, &used) != 4 || used == 0 ||
        (kind != 'M' && kind != 'R'))
        return false;
    e.where = TossPlace{kind == 'M', slot, MsgPointer{static_cast<uint32_t>(no), static_cast<uint16_t>(sector)}};
    e.key = line.substr(static_cast<size_t>(used));
    return true;
}

std::string entryLine(const std::string& key, const TossPlace& w) {
    return fmt::format("T {} {} {} {} {}\n", w.mailbox ? 'M' : 'R', w.slot, w.p.msgNo, w.p.sector, key);
}

// The message reached its place: the room's list or the account's mailbox holds its pointer.
bool reached(Board& b, const TossPlace& w) {
    if (w.slot < 0) return false;
    if (w.mailbox) {
        if (static_cast<size_t>(w.slot) >= b.logtab.size()) return false;
        UserRecord rec;
        readUser(b, rec, w.slot);
        for (size_t i = 0; i < kMailboxSlots; ++i)
            if (mailboxEntry(rec, i) == w.p) return true;
        return false;
    }
    if (static_cast<size_t>(w.slot) >= b.roomtab.size()) return false;
    RoomRecord room;
    readRoom(b, w.slot, room);
    for (size_t i = 0; i < listSlots(room); ++i)
        if (room.msgList[i] == w.p) return true;
    return false;
}

}  // namespace

Status TossLog::open(Board& b, const std::string& path) {
    path_ = path;
    keys_.clear();
    std::vector<Entry> entries;
    int64_t goodEnd = 0;
    {
        File in = openFile(path, "rb", Share::None);
        if (in) {
            std::string line;
            int64_t offset = 0;
            std::vector<uint8_t> all(static_cast<size_t>(std::max<int64_t>(in.size(), 0)));
            const size_t n = in.read(all);
            size_t start = 0;
            for (size_t i = 0; i < n; ++i) {
                if (all[i] != '\n') continue;
                line.assign(reinterpret_cast<const char*>(all.data()) + start, i - start);
                offset = static_cast<int64_t>(start);
                start = i + 1;
                // goodEnd moves only past a newline, so the bytes of a line cut short lie beyond
                // it and are truncated below.
                goodEnd = static_cast<int64_t>(start);
                if (line == kDone) {
                    if (!entries.empty()) entries.back().finished = true;
                    continue;
                }
                Entry e;
                if (!parseEntry(line, e)) continue;
                if (!entries.empty()) entries.back().finished = true;  // only the last can be unfinished
                e.offset = offset;
                entries.push_back(std::move(e));
            }
        }
    }
    // A line cut off by a kill, and an entry whose message never reached its place, are taken out.
    int64_t keep = goodEnd;
    bool settle = false;
    if (!entries.empty() && !entries.back().finished) {
        // The board decides: if the message is there, only the done line is lacking, and settle
        // has it written once the file is open for appending. Otherwise the entry is popped before
        // the keys are collected, so has() says no and the message is tossed again.
        if (reached(b, entries.back().where)) {
            entries.back().finished = true;
            settle = true;
        } else {
            keep = entries.back().offset;
            entries.pop_back();
        }
    }
    if (entries.size() > kMaxEntries) {
        std::string text;
        // With 40001 entries the newest 20000 are written back, each with its done line; that
        // covers a last entry just found finished, hence settle is cleared.
        for (size_t i = entries.size() - kMaxEntries / 2; i < entries.size(); ++i)
            text += entryLine(entries[i].key, entries[i].where) + std::string(kDone) + "\n";
        entries.erase(entries.begin(), entries.end() - static_cast<long>(kMaxEntries / 2));
        if (Status s = writeFileAtomically(path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
            !s.ok())
            return s;
        settle = false;
        keep = static_cast<int64_t>(text.size());
    }
    // Opened only after a rewrite, so that the appends go to the new file.
    file_ = openFile(path, "ab", Share::None);
    if (!file_) return Status::fromErrno(fmt::format("cannot open {}", path));
    if (file_.size() != keep) {
        if (ftruncate(file_.fd(), keep) != 0 || !file_.flush())
            return Status::fromErrno(fmt::format("cannot write {}", path));
    }
    for (const Entry& e : entries) keys_.insert(e.key);
    if (settle) return done();
    return {};
}

Status TossLog::append(const std::string& line) {
    if (!file_.write(line) || !file_.flush()) return Status::fromErrno(fmt::format("cannot write {}", path_));
    return {};
}

Status TossLog::begin(const std::string& key, const TossPlace& where) {
    if (Status s = append(entryLine(key, where)); !s.ok()) return s;
    // Only a key whose line was written counts; after a failed append has() still says no.
    keys_.insert(key);
    return {};
}

Status TossLog::done() { return append(std::string(kDone) + "\n"); }

}  // namespace vlmr
