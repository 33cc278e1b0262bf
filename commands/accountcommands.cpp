/*
 * Lets a logged-in caller change his own name or password in a dialogue that repeats until an
 * answer passes or the caller gives up. Both work on the caller's record in memory,
 * b.call.curUser. The name change also updates the board's table of names and tells the aides,
 * while the password change saves the record at once.
 */
#include "commands/accountcommands.h"

#include <fmt/printf.h>

#include "commands/accountrules.h"
#include "commands/aidenotice.h"
#include "commands/login.h"
#include "core/board.h"
#include "core/password.h"
#include "core/stringutil.h"
#include "core/textnumbers.h"
#include "term/input.h"
#include "term/output.h"
#include "text/showfile.h"
#include "text/textresource.h"
#include "users/userlog.h"

namespace vlmr {

void changeOwnName(Board& b) {
    if (!(b.cfg.flags2 & CFG2_CHANGENAME)) {
        showText(b, TEXT_NAME_CHANGE_REFUSED);
        return;
    }
    if (!b.call.loggedIn) {
        showText(b, TEXT_NAME_CHANGE_NOT_LOGGED_IN);
        return;
    }
    UserRecord& u = b.call.curUser;
    printOutLine(b, "Current: %s", u.userName);
    for (;;) {
        std::string name;
        if (askString(b, "new name", name, kNameField, true) == KEY_ABORTED || name.empty()) return;
        // The lookup gets a copy, so the name stays as typed for capitaliseWords below.
        std::string probe = name;
        UserRecord other;
        if (!nameOk(name)) {
            showText(b, TEXT_BAD_NAME);
        } else if (findUser(b, true, probe, other).slot) {
            showText(b, TEXT_NAME_TAKEN);
        } else {
            std::string newName = capitaliseWords(name);
            // Posted before the assignment: u refers to the live record, so afterwards the notice
            // would show the new name twice.
            postAideNotice(b, fmt::sprintf("%s -> %s\f", u.userName, newName));
            u.userName = newName;
            // A negative slot becomes a huge number in the cast and fails this test too.
            if (static_cast<size_t>(b.call.curLogSlot) < b.usernames.size()) b.usernames[b.call.curLogSlot] = newName;
            return;
        }
    }
}

void changeOwnPassword(Board& b) {
    if (!b.call.loggedIn) {
        showText(b, TEXT_PASSWORD_CHANGE_NOT_LOGGED_IN);
        return;
    }
    // What is typed and shown now stays off the local console.
    EchoModeGuard echo(b.call, ECHO_MODEM);
    bool blurbShown = false;
    for (;;) {
        std::string pw, again;
        if (askString(b, "New password", pw, kNameField, false) == KEY_ABORTED || pw.empty()) return;
        if (!passwordOk(pw)) {
            showText(b, TEXT_BAD_PASSWORD);
            // Experts are spared the help text, and others see it once per command, however many
            // passwords are refused.
            if (!(b.call.curUser.userFlags & USER_EXPERT) && !blurbShown) {
                showFile(b, "password", FILE_BLURB);
                blurbShown = true;
            }
            continue;
        }
        if (askString(b, "Re-enter new password to confirm", again, kNameField, false) == KEY_ABORTED) return;
        // Letter case is ignored here, and the first entry is the one hashed. An empty second
        // entry counts as a mismatch, which starts again from the first prompt.
        if (!equalsIgnoreCase(pw, again)) {
            putLine(b, "Didn't match!");
            continue;
        }
        b.call.curUser.password = hashPassword(pw);
        saveCaller(b);
        endLine(b);
        putLine(b, b.call.curUser.userName);
        return;
    }
}

}  // namespace vlmr
