/*
 * Gathers a node's waiting work in memory, writes it to the outbound directory, and only then
 * marks it as done. The gathering steps read spool files and shared rooms and add messages, files
 * and request lines to one work object; they change nothing on disk. Next come the files, the
 * packet, the request file and the toss log, and last the removal of spools and the new last-sent
 * numbers. The board's node buffer and current message are shared scratch space that lookups
 * overwrite, so their contents hold only until the next load.
 */
#include "net/ftnpack.h"

#include <dirent.h>
#include <fmt/format.h>
#include <glob.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "core/board.h"
#include "core/dates.h"
#include "formats/spoolrecords.h"
#include "msgs/msgread.h"
#include "net/ftnconvert.h"
#include "net/ftnpacket.h"
#include "net/ftntoss.h"
#include "net/sharedroomtable.h"
#include "net/tosslog.h"
#include "netdata/netspool.h"
#include "netdata/nodetable.h"
#include "rooms/roomfile.h"
#include "text/textuses.h"

namespace vlmr {

namespace {

// 268,435,456 bytes, the limit for spool files, files to send and an existing request file alike.
constexpr size_t kMaxSendBytes = 256u << 20;

// Only a view: the string must outlive it unchanged.
std::span<const uint8_t> bytesOf(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// The whole file, or nothing when it is not there; false when it is there and cannot be read.
bool readFile(const std::string& path, std::vector<uint8_t>& out, size_t limit) {
    // An absent file gives true and no bytes, just as an empty one does, so callers that care ask
    // fileExists as well.
    out.clear();
    File f = openFile(path, "rb", Share::None);
    if (!f) return errno == ENOENT;
    const int64_t size = f.size();
    if (size < 0 || static_cast<size_t>(size) > limit) return false;
    out.resize(static_cast<size_t>(size));
    return f.readExact(out);
}

// Cuts the bytes into records of `size`, which must not be zero. A partial record at the end is
// left out: 25 bytes at size 10 give two records. The spans point into `bytes`, which must stay
// alive and unresized while they are used.
std::vector<std::span<const uint8_t>> records(const std::vector<uint8_t>& bytes, size_t size) {
    std::vector<std::span<const uint8_t>> out;
    for (size_t at = 0; at + size <= bytes.size(); at += size) out.emplace_back(bytes.data() + at, size);
    return out;
}

// `dir` and the directories above it that are missing.
void makeDirectories(const std::string& dir) {
    // The search starts after a leading slash: "/a/b/c" makes "/a", "/a/b" and then the whole
    // path. Results are ignored because mkdir also fails for a directory that exists; a directory
    // that is really missing shows up at the first write into it.
    for (size_t at = dir.find('/', 1); at != std::string::npos; at = dir.find('/', at + 1))
        (void)mkdir(dir.substr(0, at).c_str(), 0700);
    (void)mkdir(dir.c_str(), 0700);
}

// Unfinished files of a packing that was killed: a file is written under its name with a dot before
// it (which the mailer does not send), then renamed.
void removeUnfinished(const std::string& dir) {
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            // Every name with a leading dot goes, so nothing else may keep such files in the
            // outbound directory.
            if (name != "." && name != ".." && name[0] == '.') std::remove(makePath(dir, name).c_str());
        }
        closedir(d);
    }
}

// `bytes` as the file `name` of the outbound `dir`, whole or not at all.
Status writeOutbound(const std::string& dir, const std::string& name, std::span<const uint8_t> bytes) {
    // Both names lie in the same directory, so the rename stays within one file system and
    // replaces an older file of that name in one step.
    const std::string hidden = makePath(dir, "." + name), path = makePath(dir, name);
    if (Status s = writeFileAtomically(hidden, bytes); !s.ok()) return s;
    if (std::rename(hidden.c_str(), path.c_str()) != 0)
        return Status::fromErrno(fmt::format("cannot rename {}", hidden));
    return {};
}

// Takes the time in seconds as eight hex digits and counts up past names in use: 1700000000 gives
// "6553f100.pkt", or "6553f101.pkt" if that exists.
std::string newPacketName(const std::string& dir) {
    auto n = static_cast<uint32_t>(std::time(nullptr));
    while (fileExists(makePath(dir, fmt::format("{:08x}.pkt", n)))) ++n;
    return fmt::format("{:08x}.pkt", n);
}

std::string baseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// What one packing has collected. `spent` and `sent` are acted on only after all output is
// written, so returning early with an error leaves the spools and the last-sent numbers as they
// were.
struct Work {
    Packet packet;
    std::vector<std::string> spent;                          // spool files carried out
    std::vector<std::pair<size_t, uint32_t>> sent;           // shared-room item, its new lastSent
    std::vector<std::pair<std::string, std::string>> files;  // a file to send, the name it goes as
    std::vector<std::pair<std::string, TossPlace>> echoed;   // the key of each echomail sent, its message
    std::string requestLines;
    std::vector<uint8_t> pendingRequests;
};

// Serves the node's own mail and mail routed through it: `to` is the address each message is for,
// which for routed mail differs from the packet's destination. A spool that cannot be read is not
// marked spent and so stays.
void packMail(Board& b, const NetLinks& links, const std::string& spool, const FtnAddress& to, Work& w) {
    std::vector<uint8_t> bytes;
    if (!readFile(spool, bytes, kMaxSendBytes)) return;
    if (!fileExists(spool)) return;
    for (std::span<const uint8_t> r : records(bytes, MsgPointer::kSize)) {
        const MsgPointer p = MsgPointer::decode(r);
        if (p.msgNo == 0) continue;
        // A different number means that the pointer no longer leads to its message. On a match the
        // message is in b.call.curMsg, which the conversion below reads.
        if (findMessage(b, MsgBase::Mail, p.sector, p.msgNo) != p.msgNo) {
            fmt::print(stderr, "mail {} of {} is no longer in the mail base; not sent\n", p.msgNo, spool);
            continue;
        }
        w.packet.messages.push_back(netmailFromBoard(b.call.curMsg, links.own, to));
    }
    // Spent even if some of its messages were missing; otherwise those pointers would be tried
    // again at every packing.
    w.spent.push_back(spool);
}

// Collects the messages of each shared room numbered above the item's lastSent, and notes the new
// mark without storing it yet.
void packRooms(Board& b, const NetLinks& links, const NodeRecord& node, const FtnAddress& to, Work& w) {
    for (size_t i = 0; i < node.sharedRooms.size(); ++i) {
        const SharedRoomItem& item = node.sharedRooms[i];
        if (!sharedRoomCounts(b, item)) continue;
        const RoomTabEntry& entry = b.roomtab[item.roomSlot];
        const AreaLink* area = links.areaByRoom(entry.name);
        if (!area) {
            fmt::print(stderr, "room {} is shared with {} but has no area in {}; not sent\n", entry.name, node.nodeName,
                       kNetLinksFile);
            // No mark is noted for this room, so its messages remain due once an area is
            // configured.
            continue;
        }
        RoomRecord room;
        readRoom(b, item.roomSlot, room);
        // With lastSent 40, lastNetMsgNo 45 and a listed message 46, the mark becomes 46; without
        // message 46 it would be 45.
        uint32_t newest = std::max(item.lastSent, entry.lastNetMsgNo);
        for (size_t k = 0; k < room.msgList.size(); ++k) {
            const MsgPointer p = room.msgList[k];
            if (p.msgNo == 0 || p.msgNo <= item.lastSent) continue;
            // Raised before the message is looked up, so local and vanished messages are passed
            // over for good and not examined again next time.
            newest = std::max(newest, p.msgNo);
            if (findMessage(b, MsgBase::Msg, p.sector, p.msgNo) != p.msgNo) continue;
            if (b.call.curMsg.netDest.empty()) continue;  // a local message, or one that came from the network
            w.packet.messages.push_back(echomailFromBoard(b.call.curMsg, area->tag, links.own, to, b.cfg.systemName));
            // The key comes from converting the packed message back as if it had been received, so
            // it rests on the same area and MSGID the peer gets. This needs the packet header
            // filled in beforehand, as packForNode does.
            w.echoed.emplace_back(boardFromFtn(w.packet.messages.back(), w.packet.header).key,
                                  TossPlace{false, item.roomSlot, p});
        }
        // The index into sharedRooms is kept because the node record is loaded afresh before the
        // mark is stored.
        if (newest != item.lastSent) w.sent.emplace_back(i, newest);
    }
}

// Each record holds a file pattern that may match several files; each plain file found gets its
// own netmail.
void packSends(Board& b, const NetLinks& links, const std::string& spool, const FtnAddress& to, Work& w) {
    std::vector<uint8_t> bytes;
    if (!readFile(spool, bytes, kMaxSendBytes) || !fileExists(spool)) return;
    for (std::span<const uint8_t> r : records(bytes, FileSendRecord::kSize)) {
        const std::string spec = FileSendRecord::decode(r).fileSpec;
        glob_t g{};
        if (spec.empty() || glob(spec.c_str(), 0, nullptr, &g) != 0) {
            fmt::print(stderr, "{}: no file matches {}; nothing sent\n", spool, spec);
            globfree(&g);
            // A pattern without a match is reported once and dropped, since the spool still counts
            // as spent below.
            continue;
        }
        for (size_t i = 0; i < g.gl_pathc; ++i) {
            const std::string path = g.gl_pathv[i];
            // A pattern can match directories too; these are passed over.
            if (!isPlainFile(path)) continue;
            const std::string name = baseName(path);
            w.files.emplace_back(path, name);
            MessageRecord m;
            m.author = kSystemAuthorName;
            m.recipient = "Sysop";
            m.msgText = fmt::format("{}\nThe file {} comes with this mail from {}.\n", name, name, b.cfg.systemName);
            int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
            now(b.clock, year, month, day, hour, minute, second);
            m.dateCode = packDate(year, month, day);
            m.timeCode = packTime(hour, minute, second);
            PackedMessage pm = netmailFromBoard(m, links.own, to);
            // Replaces the subject derived from the text, because the subject of a file-attach
            // message names the file.
            pm.subject = name;
            pm.attribute |= FTN_FILE_ATTACH;
            w.packet.messages.push_back(std::move(pm));
        }
        globfree(&g);
    }
    w.spent.push_back(spool);
}

// Each request is kept in two forms: a text line for the peer, and the raw record for the pending
// list that is matched when files arrive.
void packRequests(const std::string& spool, Work& w) {
    std::vector<uint8_t> bytes;
    if (!readFile(spool, bytes, kMaxSendBytes) || !fileExists(spool)) return;
    for (std::span<const uint8_t> r : records(bytes, FileRequestRecord::kSize)) {
        const FileRequestRecord req = FileRequestRecord::decode(r);
        if (req.fileName.empty()) continue;
        w.requestLines += req.fileName + "\r\n";
        w.pendingRequests.insert(w.pendingRequests.end(), r.begin(), r.end());
    }
    w.spent.push_back(spool);
}

}  // namespace

Status packForNode(Board& b, const NetLinks& links, int nodeSlot, const std::string& outDir) {
    if (!nodeInUse(b, nodeSlot)) return Status::error(fmt::format("node slot {} holds no node", nodeSlot));
    loadNode(b, nodeSlot);
    // A copy, because loading the nodes of routed mail below overwrites b.nodeBuf.
    const NodeRecord node = b.nodeBuf;
    const NetLink* link = links.byNodeId(node.nodeId);
    if (!link)
        return Status::error(
            fmt::format("node {} ({}) has no FTN address in {}", node.nodeName, node.nodeId, kNetLinksFile));
    makeDirectories(outDir);
    removeUnfinished(outDir);

    Work w;
    PacketHeader& h = w.packet.header;
    h.orig = links.own;
    h.dest = link->address;
    const LocalTime t = b.clock.now();
    h.year = t.year, h.month = t.month, h.day = t.day, h.hour = t.hour, h.minute = t.minute, h.second = t.second;
    // Cut to the eight bytes the header has room for.
    h.password = node.ourPassword.substr(0, kPacketPasswordMax);

    packMail(b, links, mailSpoolName(b, nodeSlot), link->address, w);
    for (size_t dest = 0; dest < b.nettab.size(); ++dest) {
        const std::string spool = routedSpoolName(b, nodeSlot, static_cast<int>(dest));
        if (!fileExists(spool)) continue;
        // The spool belongs to this node's link, but its messages are addressed to the destination
        // node, whose record supplies the address.
        loadNode(b, static_cast<int>(dest));
        const NetLink* destLink = links.byNodeId(b.nodeBuf.nodeId);
        if (!destLink) {
            fmt::print(stderr, "{}: node {} has no FTN address in {}; kept\n", spool, b.nodeBuf.nodeName,
                       kNetLinksFile);
            // Not added to `spent`, so the mail waits until the destination has an address.
            continue;
        }
        packMail(b, links, spool, destLink->address, w);
    }
    packRooms(b, links, node, link->address, w);
    packSends(b, links, sendSpoolName(b, nodeSlot), link->address, w);
    packRequests(requestSpoolName(b, nodeSlot), w);

    // Everything is written whole before any spool file goes.
    for (const auto& [path, name] : w.files) {
        std::vector<uint8_t> bytes;
        // A file that vanished after the pattern was matched stops the packing here, before the
        // packet that announces it is written.
        if (!readFile(path, bytes, kMaxSendBytes) || !fileExists(path))
            return Status::error(fmt::format("cannot read {}, a file to send to {}", path, node.nodeName));
        if (Status s = writeOutbound(outDir, name, bytes); !s.ok()) return s;
    }
    // Written after the attached files, so the mailer never finds a packet whose files are still
    // missing. Without messages no packet is made.
    if (!w.packet.messages.empty()) {
        if (Status s = writeOutbound(outDir, newPacketName(outDir), encodePacket(w.packet)); !s.ok()) return s;
    }
    if (!w.requestLines.empty()) {
        const std::string req =
            makePath(outDir, fmt::format("{:04x}{:04x}.req", link->address.net, link->address.node));
        // A request file the mailer has not sent yet is kept and the new lines are added after its
        // own.
        std::vector<uint8_t> old;
        if (!readFile(req, old, kMaxSendBytes)) return Status::fromErrno(fmt::format("cannot read {}", req));
        const std::span<const uint8_t> lines = bytesOf(w.requestLines);
        old.insert(old.end(), lines.begin(), lines.end());
        if (Status s = writeOutbound(outDir, baseName(req), old); !s.ok()) return s;
        if (Status s = appendSpoolRecord(b, b.netBlock.netSpoolDir + std::to_string(nodeSlot) + kPendingRequestSuffix,
                                         w.pendingRequests);
            !s.ok())
            return s;
    }
    // Makes the renames durable before any spool is removed. Only the directory part of the path
    // matters; no file "x" is needed.
    syncDirectoryOf(makePath(outDir, "x"));
    // What goes out is known to the tosser too: a peer that sends it back (an echo loop) stores nothing.
    if (!w.echoed.empty()) {
        TossLog log;
        if (Status s = log.open(b, spoolDirectory(b) + kTossLogFile); !s.ok()) return s;
        for (const auto& [key, where] : w.echoed) {
            // Already logged by an earlier packing that stopped before its spools and marks were
            // updated.
            if (log.has(key)) continue;
            if (Status s = log.begin(key, where); !s.ok()) return s;
            if (Status s = log.done(); !s.ok()) return s;
        }
    }

    // A spool that is already gone is no error, as its removal was the aim.
    for (const std::string& spool : w.spent)
        if (std::remove(spool.c_str()) != 0 && errno != ENOENT)
            return Status::fromErrno(fmt::format("cannot remove the spool file {}", spool));
    if (!w.spent.empty()) syncDirectoryOf(w.spent.front());
    if (!w.sent.empty()) {
        // The buffer may hold a routed destination by now, so this node is loaded again before its
        // marks are changed and saved.
        loadNode(b, nodeSlot);
        for (const auto& [item, lastSent] : w.sent) b.nodeBuf.sharedRooms[item].lastSent = lastSent;
        saveNode(b, nodeSlot);
    }
    return writeSharedRoomTable(b);
}

void clearWaitingFlags(Board& b, int nodeSlot, const std::string& outDir) {
    if (!nodeInUse(b, nodeSlot)) return;
    // A directory that cannot be opened counts as holding nothing to send.
    if (DIR* d = opendir(outDir.c_str())) {
        bool empty = true;
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (!name.empty() && name[0] != '.') empty = false;
        }
        closedir(d);
        if (!empty) return;
    }
    if (fileExists(mailSpoolName(b, nodeSlot)) || fileExists(requestSpoolName(b, nodeSlot)) ||
        fileExists(sendSpoolName(b, nodeSlot)))
        return;
    // Routed mail left over holds back only its own flag, while a spool checked above keeps all
    // four.
    bool routed = false;
    for (size_t dest = 0; dest < b.nettab.size(); ++dest)
        routed = routed || fileExists(routedSpoolName(b, nodeSlot, static_cast<int>(dest)));
    loadNode(b, nodeSlot);
    uint16_t flags = b.nodeBuf.nodeFlags;
    flags &= static_cast<uint16_t>(~(NODE_MAIL_WAITING | NODE_REQUESTS_WAITING | NODE_SENDS_WAITING));
    if (!routed) flags &= static_cast<uint16_t>(~NODE_ROUTED_MAIL_WAITING);
    // Saves the record only when a flag really changed.
    if (flags != b.nodeBuf.nodeFlags) {
        b.nodeBuf.nodeFlags = flags;
        saveNode(b, nodeSlot);
    }
}

}  // namespace vlmr
