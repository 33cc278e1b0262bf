#include "tools/vorozu/vorozu.h"

#include <unistd.h>

#include <fmt/format.h>
#include <charconv>
#include <cstdio>
#include <filesystem>

#include "calllog/calllog.h"
#include "core/board.h"
#include "core/datafiles.h"
#include "core/dates.h"
#include "core/exit.h"
#include "core/tablefile.h"
#include "net/binkpsession.h"
#include "net/binkpwire.h"
#include "net/ftnpack.h"
#include "net/ftntoss.h"
#include "net/netsession.h"
#include "net/telnetreach.h"
#include "netdata/netlinks.h"
#include "netdata/nodetable.h"

namespace vlmr {

namespace {

constexpr int kBrokenInstallation = 2;
constexpr size_t kLogText = 19;  // a call-log record's text

// A line for the operator's log. Much of it is the peer's text (its M_ERR, a name it sent): a control
// character or escape sequence in it must not reach the terminal or the journal that shows the log.
void say(const std::string& text) {
    std::string shown;
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        shown += c < 0x20 || c == 0x7f ? fmt::format("\\x{:02x}", c) : std::string(1, ch);
    }
    std::fprintf(stderr, "vorozu: %s\n", shown.c_str());
}

// The session kind of `word`: 1-6 for the callout words, 0 for a number (with the number in
// `number`); nothing for anything else.
std::optional<int> sessionKind(const std::string& word, long& number) {
    for (int kind = CALL_LONG_DISTANCE; kind <= CALL_MAIL_ANY; ++kind)
        if (word == netSessionWord(0, kind)) return kind;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), number);
    if (ec == std::errc() && end == word.data() + word.size() && number >= 0) return NET_SESSION_NUMBER;
    return std::nullopt;
}

std::string spoolPath(const Board& b, const std::string& rest) {
    std::string dir = b.netBlock.netSpoolDir;
    if (dir.empty()) dir = ".";
    if (dir.back() != '/') dir += '/';
    return dir + rest;
}

std::string outboundDir(const Board& b, const FtnAddress& a) {
    return spoolPath(b, fmt::format("outbound/{}.{}.{}.{}", a.zone, a.net, a.node, a.point));
}

class NetProgram {
public:
    NetProgram(Board& b, const NetLinks& links) : b_(b), links_(links) {}

    void answer(int inFd, int outFd);
    void callout(int kind);

private:
    BinkpSessionSettings settings(bool originating) const;
    void callNode(int slot, const NetLink& link);
    void pack(int slot, const NetLink& link);
    void finish(int slot, const NetLink* link, LogKind kind, const BinkpSessionResult& r);
    void logRecord(LogKind kind, const std::string& text) { writeCallLog(b_, kind, text.substr(0, kLogText)); }

    Board& b_;
    const NetLinks& links_;
};

BinkpSessionSettings NetProgram::settings(bool originating) const {
    BinkpSessionSettings s;
    s.originating = originating;
    s.own = links_.own;
    s.systemName = b_.cfg.systemName;
    s.sysopName = b_.cfg.sysopName;
    s.idleLimitSeconds = links_.idleLimitSeconds;
    s.sessionLimitSeconds = links_.sessionLimitSeconds;
    s.handshakeLimitSeconds = links_.handshakeLimitSeconds;
    s.inboundDir = spoolPath(b_, "inbound");
    s.log = [](const std::string& text) { say(text); };
    std::error_code ec;
    std::filesystem::create_directories(s.inboundDir + "/tmp", ec);
    return s;
}

// Before a session: the node's queued work and the new messages of the rooms it shares, as packets
// and files in its outbound. What could not be packed stays queued for the next session; what is
// already in the outbound is sent all the same.
void NetProgram::pack(int slot, const NetLink& link) {
    if (Status packed = packForNode(b_, links_, slot, outboundDir(b_, link.address)); !packed.ok())
        say("packing for " + link.nodeId + ": " + packed.message());
}

// After a session: for a secure one the node's last call day, what it brought tossed into the rooms
// and mailboxes, and its waiting flags cleared when all it had waiting was taken; then the call log.
void NetProgram::finish(int slot, const NetLink* link, LogKind kind, const BinkpSessionResult& r) {
    if (r.secure && slot >= 0) {
        loadNode(b_, slot);
        b_.nodeBuf.lastCallDay = today(b_.clock);
        saveNode(b_, slot);
        if (Status tossed = tossInbound(b_, links_, spoolPath(b_, "inbound")); !tossed.ok())
            say("tossing: " + tossed.message());
        if (link) clearWaitingFlags(b_, slot, outboundDir(b_, link->address));
    }
    std::string who = r.nodeId.empty() ? std::string("?") : r.nodeId;
    if (r.completed) {
        say(fmt::format("session with {} done: {} files sent, {} received ({} and {} bytes)", who, r.filesSent,
                        r.received.size(), r.bytesSent, r.bytesReceived));
    } else {
        say(fmt::format("session with {} failed: {}", who, r.failure));
        logRecord(kind, r.secure ? "failed " + who : "refused " + who);
    }
    logRecord(LogKind::NetDone, "");
}

void NetProgram::answer(int inFd, int outFd) {
    logRecord(LogKind::NetIn, "incoming");
    BinkpSessionSettings s = settings(false);
    int slot = -1;
    const NetLink* peer = nullptr;
    s.findPeer = [&](const std::vector<FtnAddress>& addresses) -> std::optional<BinkpPeer> {
        for (const auto& a : addresses) {
            const NetLink* link = links_.byAddress(a);
            if (!link) continue;
            std::optional<int> found = findNodeById(b_, link->nodeId);
            if (!found) {
                say(fmt::format("{} of vorozu.cfg has no node in {}", link->nodeId, kNodeFile));
                continue;
            }
            if (b_.nodeBuf.nodeFlags & NODE_DISABLED) {
                say(fmt::format("node {} is disabled", link->nodeId));
                return std::nullopt;
            }
            slot = *found;
            peer = link;
            pack(slot, *link);
            loadNode(b_, slot);  // packing may have saved other records through nodeBuf
            return BinkpPeer{b_.nodeBuf.nodeId, link->address, b_.nodeBuf.theirPassword, link->plainPassword,
                             outboundDir(b_, link->address)};
        }
        return std::nullopt;
    };
    BinkpWire wire(inFd, outFd, false);
    BinkpSessionResult r = runBinkpSession(wire, s);
    if (!r.nodeId.empty()) logRecord(LogKind::NetIn, r.nodeId);
    finish(slot, peer, LogKind::NetIn, r);
}

void NetProgram::callNode(int slot, const NetLink& link) {
    pack(slot, link);
    loadNode(b_, slot);
    BinkpSessionSettings s = settings(true);
    s.called = BinkpPeer{b_.nodeBuf.nodeId, link.address, b_.nodeBuf.ourPassword, link.plainPassword,
                         outboundDir(b_, link.address)};
    logRecord(LogKind::NetOut, b_.nodeBuf.nodeId);
    say(fmt::format("calling {} ({}) at {}:{}{}", b_.nodeBuf.nodeId, link.address.text(), link.host, link.port,
                    link.via == LinkVia::Telnet ? " (telnet line)" : ""));
    std::string error;
    int fd = connectTcp(link.host, link.port, links_.idleLimitSeconds, error);
    BinkpSessionResult r;
    r.nodeId = s.called->nodeId;
    if (fd < 0) {
        r.failure = "no connection: " + error;
        finish(slot, &link, LogKind::NetOut, r);
        return;
    }
    {
        BinkpWire wire(fd, fd, link.via == LinkVia::Telnet);
        Status reached;
        if (link.via == LinkVia::Telnet) {
            reached = announceOverTelnet(wire, links_.idleLimitSeconds);
            s.skipUntilFirstFrame = true;
        }
        if (reached.ok())
            r = runBinkpSession(wire, s);
        else
            r.failure = reached.message();
    }
    close(fd);
    finish(slot, &link, LogKind::NetOut, r);
}

void NetProgram::callout(int kind) {
    int called = 0;
    for (int slot = 0; slot < static_cast<int>(b_.nettab.size()); ++slot) {
        const NetTabEntry& e = b_.nettab[static_cast<size_t>(slot)];
        if (!nodeInUse(b_, slot) || (e.nodeType & 0xF0) != 0 || (e.nodeFlags & NODE_NEVER_CALL)) continue;
        if (!nodeNeedsCall(b_, slot, kind)) continue;
        loadNode(b_, slot);
        std::string nodeId = b_.nodeBuf.nodeId;
        const NetLink* link = nullptr;
        for (const auto& l : links_.links)
            if (alnumEqual(l.nodeId, nodeId)) link = &l;
        if (!link || link->host.empty()) {
            say(fmt::format("node {} needs a call, but vorozu.cfg gives no way to reach it", nodeId));
            continue;
        }
        callNode(slot, *link);
        ++called;
    }
    if (called == 0) say("no node needs a call");
}

}  // namespace

int runVorozu(const std::string& word, int inFd, int outFd) {
    long number = 0;
    std::optional<int> kind = sessionKind(word, number);
    if (!kind) {
        say(fmt::format("\"{}\" is no session word", word));
        return kBrokenInstallation;
    }
    Board b;
    b.cfg.loadQuietly = 1;  // a table file that does not load stays where it is, for the board to report
    // The table file is held aside while the checks below run: any of them that fails puts it back as
    // it was, so a refused run changes no file of the board.
    b.holdTableFile = true;
    bool released = false;
    try {
        if (Status loaded = loadTables(b, true); !loaded.ok()) {
            say(loaded.message());
            return kBrokenInstallation;
        }
        if (!(b.netBlock.netFlags & NET_ON)) {
            say("the network is off in this board (networkOn in vlmrcnfg.sys): no session");
            restoreHeldTables(b);
            return 0;
        }
        if (Status opened = tryOpenDataFiles(b); !opened.ok()) {
            say(opened.message());
            closeDataFiles(b);
            restoreHeldTables(b);
            return kBrokenInstallation;
        }
        NetLinks links;
        Status read = loadNetLinks(".", links);
        if (read.ok() && !links.hasOwnAddress)
            read = Status::error(fmt::format("{}: no address line: this board has no FTN address", kNetLinksFile));
        if (!read.ok()) {
            say(read.message());
            closeDataFiles(b);
            restoreHeldTables(b);
            return kBrokenInstallation;
        }
        // From here on the node file and the rooms change; the table file on disk would disagree with
        // them if the program were killed before it writes its own, so it goes, as while the board runs:
        // a kill leaves a board that vlmrcnfg rebuilds from the data files.
        releaseHeldTables(b);
        released = true;
        NetProgram program(b, links);
        if (*kind == NET_SESSION_NUMBER && number == 0)
            program.answer(inFd, outFd);
        else
            program.callout(*kind == NET_SESSION_NUMBER ? CALL_ANY : *kind);
        closeDataFiles(b);
        // What changed in nettab (the last call days) goes into the table file the board reads back.
        if (Status written = writeTables(b, false); !written.ok()) {
            say(written.message());
            return kBrokenInstallation;
        }
    } catch (const CrashRequest& c) {
        say(fmt::format("a board file is damaged (code {:04X}h); nothing more was done", c.code));
        restoreHeldTables(b);
        // Past the checks the table file is gone: the board that waits for this program reads it back,
        // so the tables as they stand now are written for it.
        if (released) {
            closeDataFiles(b);
            if (Status written = writeTables(b, false); !written.ok()) say(written.message());
        }
        return kBrokenInstallation;
    } catch (const ProgramExit& e) { return e.code; }
    return 0;
}

}  // namespace vlmr
