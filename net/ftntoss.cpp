#include "net/ftntoss.h"

#include <dirent.h>
#include <fmt/format.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/board.h"
#include "core/stringutil.h"
#include "formats/spoolrecords.h"
#include "msgs/msgring.h"
#include "msgs/msgwrite.h"
#include "net/ftnbundle.h"
#include "net/ftnconvert.h"
#include "net/ftnpacket.h"
#include "net/tosslog.h"
#include "netdata/netspool.h"
#include "netdata/nodetable.h"
#include "posting/commit.h"
#include "rooms/roomfile.h"
#include "text/textuses.h"
#include "users/userlog.h"

namespace vlmr {

namespace {

constexpr size_t kMaxPacketBytes = 64u << 20;

// The plain files of `dir` in name order; unfinished temporary files only when asked for.
std::vector<std::string> plainFilesOf(const std::string& dir, bool unfinished = false) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.empty() ? "." : dir.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name == "." || name == ".." || (!unfinished && name.find(".tmp-") != std::string::npos)) continue;
            if (isPlainFile(makePath(dir, name))) names.push_back(name);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The whole file; `tooLarge` when it is larger than a packet may be (nothing read then).
Status readWhole(const std::string& path, std::vector<uint8_t>& out, bool* tooLarge = nullptr) {
    File f = openFile(path, "rb", Share::None);
    if (!f) return Status::fromErrno(fmt::format("cannot open {}", path));
    const int64_t size = f.size();
    if (size < 0 || static_cast<size_t>(size) > kMaxPacketBytes) {
        if (tooLarge) *tooLarge = true;
        return Status::error(fmt::format("it is larger than a packet may be ({} bytes)", kMaxPacketBytes));
    }
    out.resize(static_cast<size_t>(size));
    if (!f.readExact(out)) return Status::fromErrno(fmt::format("cannot read {}", path));
    return {};
}

void makeDirectory(const std::string& dir) {
    if (!dir.empty()) (void)mkdir(dir.c_str(), 0700);
}

// A free name for `name` in `dir`: the name itself, else NAME.1, NAME.2, ...
std::string freeName(const std::string& dir, const std::string& name) {
    std::string candidate = makePath(dir, name);
    for (int n = 1; fileExists(candidate); ++n) candidate = makePath(dir, fmt::format("{}.{}", name, n));
    return candidate;
}

// The packet goes into bad/ of the spool directory with its reason beside it: the reason first, so that
// a kill between the two leaves the packet in the inbound, and the next toss writes the same reason
// again (a reason's unfinished temporary file is removed).
Status moveAside(Board& b, const std::string& path, const std::string& name, const std::string& why) {
    const std::string badDir = spoolDirectory(b) + kBadPacketDir;
    makeDirectory(badDir);
    for (const std::string& n : plainFilesOf(badDir, true))
        if (n.find(".tmp-") != std::string::npos) std::remove(makePath(badDir, n).c_str());
    const std::string target = freeName(badDir, name);
    const std::string reason = why + "\n";
    (void)writeFileAtomically(target + ".why",
                              std::span(reinterpret_cast<const uint8_t*>(reason.data()), reason.size()));
    if (std::rename(path.c_str(), target.c_str()) != 0)
        return Status::fromErrno(fmt::format("bad packet {} ({}) could not be moved to {}", path, why, target));
    syncDirectoryOf(target);
    fmt::print(stderr, "bad packet {}: {}; moved to {}\n", printable(path), printable(why), printable(target));
    return {};
}

// Where each message of a packet goes, found while the packet is checked.
struct Target {
    InboundMessage in;
    int roomSlot = MAIL;
};

struct Checked {
    int nodeSlot = -1;
    std::string nodeName;
    std::string nodeId;
    std::vector<Target> targets;
};

int sharedRoomOf(const Board& b, const std::string& roomName, int nodeSlot) {
    const std::optional<int> slot = findRoom(b, roomName);
    if (!slot || *slot == MAIL) return -1;
    for (const SharedRoomItem& item : b.nettab[static_cast<size_t>(nodeSlot)].sharedRooms)
        if (sharedRoomCounts(b, item) && item.roomSlot == *slot) return *slot;
    return -1;
}

Status checkPacket(Board& b, const NetLinks& links, const Packet& p, Checked& out) {
    const PacketHeader& h = p.header;
    if (!h.dest.sameNode(links.own))
        return Status::error(
            fmt::format("it is addressed to {}, not to this board ({})", h.dest.text4d(), links.own.text4d()));
    const NetLink* link = links.byAddress(h.orig);
    if (!link) return Status::error(fmt::format("it comes from {}, which is no node of this board", h.orig.text4d()));
    out.nodeSlot = findNodeById(b, link->nodeId).value_or(-1);
    if (out.nodeSlot < 0)
        return Status::error(
            fmt::format("it comes from {}, whose node ID {} is not in the node table", h.orig.text4d(), link->nodeId));
    out.nodeName = b.nodeBuf.nodeName;
    out.nodeId = b.nodeBuf.nodeId;
    // A node with a password must put it into its packets, so that no other system's packet passes
    // for one of its own.
    const std::string& password = b.nodeBuf.theirPassword;
    if (!password.empty() && !equalsIgnoreCase(h.password, std::string_view(password).substr(0, kPacketPasswordMax)))
        return Status::error(fmt::format("it comes from {} without that node's packet password", out.nodeName));
    for (const PackedMessage& pm : p.messages) {
        Target t{boardFromFtn(pm, h), MAIL};
        if (!t.in.area.empty()) {
            const AreaLink* area = links.areaByTag(t.in.area);
            t.roomSlot = area ? sharedRoomOf(b, area->roomName, out.nodeSlot) : -1;
            if (t.roomSlot < 0)
                return Status::error(
                    fmt::format("area {} is not a room this board shares with {}", t.in.area, out.nodeName));
        }
        out.targets.push_back(std::move(t));
    }
    return {};
}

// The account a netmail goes to; the sysop's when the name has none here or the mail is for another
// address (then the text says whom it was for). A name of a group or of the system itself, which
// would reach many mailboxes, is no account.
std::optional<int> addressee(Board& b, const NetLinks& links, InboundMessage& in, UserRecord& rec) {
    std::string name = in.rec.recipient;
    const bool ours = in.dest.sameNode(links.own);
    const bool plain = !name.empty() && name[0] != '>' && !equalsIgnoreCase(name, kSystemAuthorName);
    if (ours && plain) {
        if (equalsIgnoreCase(name, "Sysop")) {
            if (std::optional<int> s = findSysop(b, name, rec)) return s;
        } else if (std::optional<int> s = findUser(b, true, name, rec).slot) {
            in.rec.recipient = rec.userName;
            return s;
        }
    }
    std::string sysop;
    std::optional<int> s = findSysop(b, sysop, rec);
    if (s) {
        in.rec.msgText = fmt::format("(For {} at {}, who has no mailbox here.)\n", in.rec.recipient, in.dest.text4d()) +
                         in.rec.msgText;
        in.rec.recipient = rec.userName;
    }
    return s;
}

// Stores one message through the posting layer, its place in the log first.
Status storeOne(Board& b, const NetLinks& links, Target& t, TossLog& log) {
    InboundMessage& in = t.in;
    MessageRecord m = in.rec;
    // Where it was written: a node of this board by its name and ID, else the origin line's system
    // (or the address) and the address.
    const NetLink* from = links.byAddress(in.orig);
    if (from && findNodeById(b, from->nodeId)) {
        m.originName = b.nodeBuf.nodeName;
        m.originId = b.nodeBuf.nodeId;
    } else {
        m.originName = in.originSystem.empty() ? in.orig.text4d() : in.originSystem;
        m.originId = in.orig.text4d();
    }
    m.msgText = storableText(m.msgText);

    MailAddressee to;
    TossPlace where;
    if (in.area.empty()) {
        std::optional<int> slot = addressee(b, links, in, to.rec);
        if (!slot) {
            fmt::print(stderr, "netmail from {} for {}: no account here and no sysop; not stored\n",
                       printable(m.author), printable(m.recipient));
            return {};
        }
        to.slot = *slot;
        m.recipient = in.rec.recipient;
        m.msgText = storableText(in.rec.msgText);
        where = TossPlace{true, *slot, {}};
    } else {
        where = TossPlace{false, t.roomSlot, {}};
    }
    const MsgBase base = in.area.empty() ? MsgBase::Mail : MsgBase::Msg;
    const MsgBaseHeader h = baseHeader(b, base);
    where.p = MsgPointer{h.highestMsgNo + 1, h.writeSector};
    if (Status s = log.begin(in.key, where); !s.ok()) return s;

    loadRoom(b, in.area.empty() ? MAIL : t.roomSlot);
    b.call.curMsg = std::move(m);
    MsgPointer p;
    if (b.call.curMsg.dateCode != 0)
        p = writeMessage(b, b.call.curMsg.dateCode, b.call.curMsg.timeCode);
    else
        p = writeMessage(b);
    if (p.msgNo == 0) return Status::error("a message is larger than the message ring");
    commitMessage(b, p, to);
    return log.done();
}

// Renames `from` to `to`, copying it when they lie on different file systems.
bool moveFile(const std::string& from, const std::string& to) {
    if (std::rename(from.c_str(), to.c_str()) == 0) return true;
    if (errno != EXDEV) return false;
    std::vector<uint8_t> bytes;
    File f = openFile(from, "rb", Share::None);
    const int64_t size = f ? f.size() : -1;
    if (size < 0) return false;
    bytes.resize(static_cast<size_t>(size));
    if (!f.readExact(bytes) || !writeFileAtomically(to, bytes).ok()) return false;
    return std::remove(from.c_str()) == 0;
}

// Files this board asked for: the pending requests of every node, matched by name.
void placeRequestedFile(Board& b, const std::string& inDir, const std::string& name) {
    for (size_t slot = 0; slot < b.nettab.size(); ++slot) {
        const std::string pending = b.netBlock.netSpoolDir + std::to_string(slot) + kPendingRequestSuffix;
        std::vector<uint8_t> bytes;
        if (!fileExists(pending) || !readWhole(pending, bytes).ok()) continue;
        std::vector<uint8_t> rest;
        bool placed = false;
        for (size_t at = 0; at + FileRequestRecord::kSize <= bytes.size(); at += FileRequestRecord::kSize) {
            std::span<const uint8_t> raw(bytes.data() + at, FileRequestRecord::kSize);
            const FileRequestRecord r = FileRequestRecord::decode(raw);
            const bool matches = fnmatch(r.fileName.c_str(), name.c_str(), FNM_CASEFOLD) == 0;
            if (placed || !matches) {
                rest.insert(rest.end(), raw.begin(), raw.end());
                continue;
            }
            const std::string stored = r.localName.empty() ? name : r.localName;
            if (!isPlainName(stored)) continue;
            const std::string target = makePath(r.localDir, stored);
            if (!moveFile(makePath(inDir, name), target)) {
                fmt::print(stderr, "requested file {} could not be moved to {}: {}\n", name, target,
                           std::strerror(errno));
                rest.insert(rest.end(), raw.begin(), raw.end());
                continue;
            }
            syncDirectoryOf(target);
            placed = true;
            // A wildcard request may bring more files: it stays until the next session's toss.
            if (r.localName.empty() && (r.fileName.find_first_of("*?") != std::string::npos))
                rest.insert(rest.end(), raw.begin(), raw.end());
        }
        if (placed) {
            if (rest.empty())
                std::remove(pending.c_str());
            else
                (void)writeFileAtomically(pending, rest);
            return;
        }
    }
}

}  // namespace

Status tossInbound(Board& b, const NetLinks& links, const std::string& inDir) {
    makeDirectory(spoolDirectory(b));
    TossLog log;
    if (Status s = log.open(b, spoolDirectory(b) + kTossLogFile); !s.ok()) return s;
    Status first;
    auto note = [&first](Status s) {
        if (!s.ok() && first.ok()) first = std::move(s);
    };
    // Bundles first: their packets join the others in the inbound, and the bundle goes once they are
    // all there (a toss killed before that unpacks it again, to the same names).
    for (const std::string& name : plainFilesOf(inDir, true))
        if (isUnpackingLeftover(name)) std::remove(makePath(inDir, name).c_str());
    for (const std::string& name : plainFilesOf(inDir)) {
        if (!isBundleName(name)) continue;
        const std::string path = makePath(inDir, name);
        if (access(path.c_str(), R_OK) != 0) {
            note(Status::fromErrno(fmt::format("cannot open {}", path)));
            continue;
        }
        std::vector<std::string> written;
        bool damaged = false;
        if (Status s = unpackBundle(path, inDir, written, damaged); !s.ok()) {
            note(damaged ? moveAside(b, path, name, s.message()) : std::move(s));
            continue;
        }
        if (std::remove(path.c_str()) != 0) {
            note(Status::fromErrno(fmt::format("cannot remove {}", path)));
            continue;
        }
        syncDirectoryOf(path);
    }
    for (const std::string& name : plainFilesOf(inDir)) {
        const std::string path = makePath(inDir, name);
        if (isBundleName(name)) continue;  // one that could not be unpacked this time
        if (!endsWithIgnoreCase(name, ".pkt")) {
            placeRequestedFile(b, inDir, name);
            continue;
        }
        std::vector<uint8_t> bytes;
        bool tooLarge = false;
        if (Status s = readWhole(path, bytes, &tooLarge); !s.ok()) {
            note(tooLarge ? moveAside(b, path, name, s.message()) : std::move(s));
            continue;
        }
        Packet p;
        Checked c;
        Status ok = decodePacket(bytes, p);
        if (ok.ok()) ok = checkPacket(b, links, p, c);
        if (!ok.ok()) {
            note(moveAside(b, path, name, ok.message()));
            continue;
        }
        Status stored;
        for (Target& t : c.targets) {
            if (log.has(t.in.key)) continue;
            stored = storeOne(b, links, t, log);
            if (!stored.ok()) break;
        }
        if (!stored.ok()) {
            note(Status::error(fmt::format("packet {}: {}", path, stored.message())));
            continue;
        }
        if (std::remove(path.c_str()) != 0) {
            note(Status::fromErrno(fmt::format("cannot remove the tossed packet {}", path)));
            continue;
        }
        syncDirectoryOf(path);
    }
    return first;
}

}  // namespace vlmr
