/*
 * Prints the call log and the board's status for the caller. Both commands look at the flags in
 * curUser only while loggedIn is set, since a guest has a record there too. The log goes out line
 * by line through a callback, whereas the status is written directly.
 */
#include "commands/calllogcommands.h"

#include <fmt/format.h>

#include "calllog/calllogdisplay.h"
#include "calllog/status.h"
#include "core/board.h"
#include "core/textnumbers.h"
#include "core/version.h"
#include "formats/userrecord.h"
#include "term/input.h"
#include "term/output.h"
#include "text/textresource.h"

namespace vlmr {

void callLogCommand(Board& b) {
    if (!(b.cfg.flags & CFG_CALLLOG)) {
        showText(b, TEXT_NO_CALL_LOG);
        return;
    }
    const UserRecord& u = b.call.curUser;
    bool verbose = false;
    // Only aides are asked for a second key; everybody else gets the short form at once. An aide's
    // key other than v or s ends the command with a hint.
    if (b.call.loggedIn && (u.userFlags & USER_AIDE)) {
        int key = getKey(b, false);
        if (key == 'v' || key == 'V') {
            putText(b, " Verbose");
            verbose = true;
        } else if (key == 's' || key == 'S') {
            putText(b, " Short");
        } else {
            putText(b, "\fVerbose or Short");
            return;
        }
    }
    endLine(b);
    bool sysop = b.call.loggedIn && (u.userFlags & USER_SYSOP);
    showCallLogRecords(b, verbose, sysop, [&b](const std::string& line) {
        putLine(b, line);
        // Tells the listing whether to go on: false once the caller has stopped the output.
        return b.call.outputState != OUT_STOP;
    });
}

void statusCommand(Board& b) {
    putText(b, fmt::format("\fThis is {}, running Vellmor version {}\fCurrent date/time: {}", b.cfg.systemName,
                           kVersionText, dateTimeString(b)));
    endLine(b);
    putLine(b, upTimeText(b));
    if (b.call.callLimit != 0) showTimeLeft(b, true);
    putLine(b, fmt::format("{} calls to date", formatNumber(b.callerNumber)));
    if (b.call.loggedIn) {
        const UserRecord& u = b.call.curUser;
        putLine(b, fmt::format("Logged in as {} ({})", u.userName, b.call.curLogSlot));
        if (u.userFlags & USER_NETPRIV) putLine(b, fmt::format("You have net privs, {} LD credits", u.ldCredits));
    }
    putLine(b, messagesLine(b));
    putLine(b, spaceLine(b));
}

}  // namespace vlmr
