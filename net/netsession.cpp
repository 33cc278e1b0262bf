#include "net/netsession.h"

#include <cstdio>

#include "core/board.h"
#include "core/hooks.h"
#include "extern/runoutside.h"
#include "netdata/nodetable.h"
#include "platform/file.h"
#include "platform/process.h"
#include "term/modem.h"

namespace vlmr {

namespace {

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
    std::string beside = ownProgramDirectory() + kNetProgram;
    if (fileExists(beside)) return beside;
    return kNetProgram;
}

NetSessionResult startNetProgram(Board& b, int number, int netType, int kind) {
    if (b.call.loggedIn) callHook(b.hooks.logout, b, LogoutMode::Stay);
    if (kind != NET_SESSION_NUMBER && !someNodeNeedsCall(b, netType, kind)) return NetSessionResult::NoNodeNeedsCall;
    // Only the board's own network program exists; a session of another type is the sysop's mistake
    // in a poll entry or an event, told and skipped rather than ending the board.
    if (netType != 0) {
        b.operatorMessage("Network type " + std::to_string(netType) + " has no network program: session skipped\n");
        return NetSessionResult::WrongType;
    }
    int result = runOutside(b, "", netProgramPath(), netSessionWord(number, kind), RUN_SAVE_TABLES);
    if (kind != NET_SESSION_NUMBER) resetModem(b);
    if (result == kNotRun || result < 0) return NetSessionResult::NotStarted;
    if (result != 0) {
        b.operatorMessage("The network program ended with exit code " + std::to_string(result) + "\n");
        return NetSessionResult::Failed;
    }
    return NetSessionResult::Done;
}

}  // namespace vlmr
