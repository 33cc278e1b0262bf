/*
 * Turns a caller with a chosen name into an account holder and leads him through his first call.
 * newUser settles the password, makes the account, marks the call as logged in and starts its
 * timer; only then does it run newUserSetup, which puts the answers into curUser. The new messages
 * and the list of rooms come last, so they already follow those settings.
 */
#include <fmt/printf.h>

#include <algorithm>

#include "calllog/calllog.h"
#include "commands/accountrules.h"
#include "commands/callstate.h"
#include "commands/configure.h"
#include "commands/login.h"
#include "commands/messagesteps.h"
#include "commands/registration.h"
#include "core/board.h"
#include "core/dates.h"
#include "core/password.h"
#include "core/stringutil.h"
#include "core/textnumbers.h"
#include "msgs/msgring.h"
#include "rooms/roomfile.h"
#include "rooms/roomlists.h"
#include "term/callerterminal.h"
#include "term/input.h"
#include "term/output.h"
#include "text/showfile.h"
#include "text/textresource.h"
#include "users/userlog.h"

namespace vlmr {

namespace {

constexpr long kUsualWidth = 80;
constexpr long kMinLength = 10, kMaxLength = 66, kUsualLength = 24;

// A number asked again after an abort; Enter alone takes the usual answer the prompt names.
long askUntilAnswered(Board& b, const char* prompt, long min, long max, long usual) {
    for (;;) {
        long n = askNumber(b, prompt, min, max, usual);
        if (n >= 0) return n;
    }
}

// The operators work in int, hence the cast back to 16 bits. With userFlags 5 and flag 4, on
// leaves 5 and off gives 1.
void setFlag(UserRecord& u, uint16_t flag, bool on) {
    u.userFlags = static_cast<uint16_t>(on ? u.userFlags | flag : u.userFlags & ~flag);
}

}  // namespace

void newUser(Board& b, const std::string& name) {
    Call& call = b.call;
    loadRoom(b, LOBBY);
    call.loggedIn = false;
    refreshCallState(b);
    showFile(b, "newuser", FILE_BLURB);

    std::string pw;
    bool blurbShown = false;
    for (;;) {
        if (editLine(b, "Password (blank to abort)", pw, kPasswordField, EDIT_ABORT) == KEY_ABORTED || pw.empty())
            return;
        if (!passwordOk(pw)) {
            showText(b, TEXT_BAD_PASSWORD);
            if (!blurbShown && !(call.curUser.userFlags & USER_EXPERT)) showFile(b, "password", FILE_BLURB);
            blurbShown = true;
            continue;
        }
        std::string again;
        if (editLine(b, "Re-enter new password to confirm", again, kPasswordField, EDIT_ABORT) == KEY_ABORTED) return;
        // Case is ignored, so "Abc" is confirmed by "aBC"; a mismatch starts again at the first
        // password.
        if (!equalsIgnoreCase(pw, again)) {
            putLine(b, "Didn't match!");
            continue;
        }
        atLineStart(b);
        putLine(b, name);
        // Anything but yes goes back to the password, not to the name, which cannot be changed
        // here; a blank password is then the way out.
        if (askYesNo(b, false, "Ok") == 1) break;
    }

    int slot = makeUser(b, call.curUser, name, pw).value_or(-1);
    if (slot < 0) {
        atLineStart(b);
        putLine(b, "make_new_user=ERROR?");
        refreshCallState(b);  // back to the guest record
        return;
    }
    UserRecord& u = call.curUser;
    // The slot and loggedIn are set before the state is refreshed, since the refresh with loggedIn
    // off is what the failure path above uses to get the guest record back.
    call.curLogSlot = slot;
    u.callCount = 1;
    call.loggedIn = true;
    call.todayDay = today(b.clock);
    u.firstCallDay = call.todayDay;
    refreshCallState(b);
    // One below the lowest number in the Mail base, so the mark lies under all mail there: a
    // lowest number of 101 gives 100.
    b.roomtab[MAIL].newestMsgNo = baseHeader(b, MsgBase::Mail).lowestMsgNo - 1;
    call.callLimit = b.cfg.defaultTimeLimit;
    // Minutes become seconds: 30 gives 1800. The 16-bit result holds up to 1092 minutes (65520
    // seconds).
    startTimer(b.clock, call.callTimer, static_cast<uint16_t>(call.callLimit * 60));
    if (b.cfg.flags2 & CFG2_MUSTREGISTER) registerUntilDone(b);
    newUserSetup(b);
    callHook(b.hooks.showNewRoomInfo, b);  // the Lobby's
    readNewMessages(b);
    // `u` refers to curUser, so this sees the expert answer just given in newUserSetup.
    listKnownRooms(b, (u.userFlags & USER_EXPERT) ? KnownList::Short : KnownList::Long);
    showText(b, TEXT_NEW_USER_DONE);
    writeCallLog(b, LogKind::NewUser, u.userName);
}

// An expert goes straight to the full configuration; others answer a few questions one by one.
// Both ways meet again at the sysop test, which ends the setup before the notice and the mail.
void newUserSetup(Board& b) {
    UserRecord& u = b.call.curUser;
    bool expert = askYesNo(b, false, "Are you an expert Vellmor user") == 1;
    setFlag(u, USER_EXPERT, expert);
    if (expert) {
        configure(b);
    } else {
        showFile(b, "newconfg", FILE_BLURB);
        // Without linefeeds of its own a terminal writes the second line over the first.
        atLineStart(b);
        putText(b, "-----");
        outChar(b, '\r');
        // The carriage return went out as a bare character, so the column is set back by hand to
        // match the screen.
        b.call.crtColumn = 0;
        putText(b, "-----");
        setFlag(u, USER_LINEFEEDS, askYesNo(b, false, "Do you see only ONE line above") == 1);
        // What the caller's terminal program reported of its window is not asked again.
        TerminalInfo told = reportedTerminal(b);
        if (told.width == 0)
            u.screenWidth = static_cast<uint8_t>(
                askUntilAnswered(b, "screen width (usually 80)", kMinWidth, kMaxWidth, kUsualWidth));
        // A reported height is kept within 10 to 66 lines: a window of 100 is stored as 66, one of
        // 5 as 10.
        if (told.height == 0)
            u.screenHeight = static_cast<uint8_t>(
                askUntilAnswered(b, "screen length (usually 24)", kMinLength, kMaxLength, kUsualLength));
        else
            u.screenHeight = static_cast<uint8_t>(std::clamp<long>(told.height, kMinLength, kMaxLength));
        u.userFlags |= USER_PROMPTEACH;
        if (askYesNo(b, false, "Would you like a quick tutorial of the BBS") == 1) showFile(b, "quicktut", FILE_BLURB);
    }
    // The sysop's own account (made by the configuration tool) is nobody new to the board: no
    // welcome notice for the callers, no welcome mail from himself.
    if (u.userFlags & USER_SYSOP) return;
    postSystemNotice(b, LOBBY, fmt::sprintf("Welcome to %s, a new user...", u.userName));
    sendWelcomeMail(b, expert ? "newexp.mai" : "newnov.mai");
}

}  // namespace vlmr
