#include "net/netsession.h"

#include <fcntl.h>

#include <cstdlib>

#include "calllog/calllog.h"
#include "core/board.h"
#include "core/hooks.h"
#include "extern/runoutside.h"
#include "netdata/nodetable.h"
#include "platform/file.h"
#include "platform/process.h"
#include "term/modem.h"

namespace vlmr {

namespace {

// Where the other side of a session is: reached by the program itself (a callout or an event), on the
// caller's line, or on a connection made to a listener.
enum class Peer { None, CallerLine, Connection };

bool someNodeNeedsCall(const Board& b, int netType, int kind) {
    for (int slot = 0; slot < static_cast<int>(b.nettab.size()); ++slot) {
        if (!nodeInUse(b, slot)) continue;
        const NetTabEntry& e = b.nettab[static_cast<size_t>(slot)];
        if ((e.nodeType & 0xF0) != netType) continue;
        if (e.nodeFlags & NODE_NEVER_CALL) continue;
        if (nodeNeedsCall(b, slot, kind)) return true;
    }
    return false;
}

// A failed session told to the operator and kept in the call log, where the sysop looks for what
// happened on the line while he was away.
void reportFailure(Board& b, Peer peer, const std::string& word, const std::string& console, const std::string& log) {
    b.operatorMessage("Network session " + word + ": " + console + "\n");
    writeCallLog(b, peer == Peer::None ? LogKind::NetOut : LogKind::NetIn, log);
}

NetSessionResult runSession(Board& b, int number, int netType, int kind, Peer peer, int fd) {
    if (b.call.loggedIn) callHook(b.hooks.logout, b, LogoutMode::Stay);
    if (kind != NET_SESSION_NUMBER && !someNodeNeedsCall(b, netType, kind)) return NetSessionResult::NoNodeNeedsCall;
    // Only the board's own network program exists; a session of another type is the sysop's mistake
    // in a poll entry or an event, told and skipped before anything is written, rather than ending
    // the board.
    if (netType != 0) {
        b.operatorMessage("Network type " + std::to_string(netType) + " has no network program: session skipped\n");
        return NetSessionResult::WrongType;
    }
    std::string word = netSessionWord(number, kind);
    uint8_t flags = RUN_SAVE_TABLES | (peer == Peer::CallerLine ? RUN_REDIRECT : 0);
    int result = runOutside(b, "", netProgramPath(), word, flags, peer == Peer::Connection ? fd : -1);
    if (kind != NET_SESSION_NUMBER) resetModem(b);
    if (result == kNotRun) {
        reportFailure(b, peer, word, "not run, the tables could not be saved", "vorozu not run");
        return NetSessionResult::NotStarted;
    }
    if (result < 0) {
        reportFailure(b, peer, word, netProgramPath() + " does not start (error " + std::to_string(-result) + ")",
                      "vorozu not started");
        return NetSessionResult::NotStarted;
    }
    if (result != 0) {
        reportFailure(b, peer, word, "the network program ended with exit code " + std::to_string(result),
                      "vorozu exit " + std::to_string(result));
        return NetSessionResult::Failed;
    }
    return NetSessionResult::Done;
}

}  // namespace

std::string netSessionWord(int number, int kind) {
    switch (kind) {
        case CALL_ANY: return "callout";
        case CALL_LONG_DISTANCE: return "callout_ld";
        case CALL_LOCAL: return "callout_local";
        case CALL_MAIL_ANY: return "callout_mail";
        case CALL_MAIL_LONG_DISTANCE: return "callout_mail_ld";
        case CALL_MAIL_LOCAL: return "callout_mail_local";
        default: return std::to_string(number);
    }
}

std::string netProgramPath() {
    const char* other = std::getenv(kNetProgramVariable);
    if (other && *other) return other;
    std::string beside = ownProgramDirectory() + kNetProgram;
    if (fileExists(beside)) return beside;
    return kNetProgram;
}

NetSessionResult startNetProgram(Board& b, int number, int netType, int kind) {
    return runSession(b, number, netType, kind, Peer::None, -1);
}

NetSessionResult answerNetCaller(Board& b) { return runSession(b, 0, 0, NET_SESSION_NUMBER, Peer::CallerLine, -1); }

NetSessionResult answerNetConnection(Board& b, int fd) {
    // The program reads and writes its connection as an ordinary blocking descriptor.
    int fl = fcntl(fd, F_GETFL);
    if (fl >= 0) fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    return runSession(b, 0, 0, NET_SESSION_NUMBER, Peer::Connection, fd);
}

}  // namespace vlmr
