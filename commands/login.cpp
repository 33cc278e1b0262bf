#include "commands/login.h"

#include <fmt/printf.h>

#include "calllog/calllog.h"
#include "commands/accountrules.h"
#include "commands/callstate.h"
#include "commands/commandtables.h"
#include "commands/handlers.h"
#include "commands/messagesteps.h"
#include "commands/registration.h"
#include "core/board.h"
#include "core/calljournal.h"
#include "core/dates.h"
#include "core/fileopen.h"
#include "core/password.h"
#include "core/stringutil.h"
#include "core/textnumbers.h"
#include "msgs/msgring.h"
#include "platform/line.h"
#include "rooms/roomfile.h"
#include "rooms/roomlists.h"
#include "rooms/roomnav.h"
#include "term/carrier.h"
#include "term/input.h"
#include "term/modem.h"
#include "term/output.h"
#include "text/showfile.h"
#include "text/textresource.h"
#include "users/timelimit.h"
#include "users/userlog.h"

namespace vlmr {

namespace {

constexpr int kMaxPwFailures = 3;
constexpr int kGreetings = 5;
constexpr const char* kThrottleRefusal = "Too many wrong passwords from your address. Please call again later.";
constexpr const char* kHeldAccountRefusal = "Too many wrong passwords for this account lately. Please try again later.";

// Waits `tenths` before the name prompt of a slowed address. The wait sleeps (it never spins) and
// ends early when the caller hangs up; keys typed meanwhile stay unread.
void slowDown(Board& b, uint16_t tenths) {
    TimerRecord t;
    startTimer(b.clock, t, tenths);
    while (tenthsLeft(b.clock, t) > 0) {
        delayTenths(b.clock, 1);
        if (!haveCarrier(b)) carrierLost(b);
    }
}

// A try that failed on the modem, wrong or refused: the address is remembered for its next calls,
// and the call counts it towards the hang-up.
void failedTry(Board& b) {
    const std::string address = callerAddress(b);
    AddressVerdict v = b.loginThrottle.noteFailure(address, b.clock);
    if (v.failures >= AddressThrottle::kSlowAfter)
        b.operatorMessage(fmt::sprintf("\n%d wrong passwords from %s: its calls are %s\n", v.failures, address,
                                       v.refuse ? "refused" : "slowed"));
    if (++b.call.pwFailures >= kMaxPwFailures) {
        noteCallEnd(b, CallEnd::WrongPasswords);
        hangUp(b);
        carrierLost(b);
    }
}

// A wrong password: the call log, text 2, and on the modem the account's count (from a few on, its
// further tries wait their turn) and the try's.
void wrongPassword(Board& b, int slot, const std::string& accountName, const std::string& typedName) {
    writeCallLog(b, LogKind::BadPassword, typedName);
    showText(b, TEXT_WRONG_PASSWORD);
    if (b.call.consoleMode) return;
    AccountVerdict v = b.accountThrottle.noteFailure(slot, accountName, b.clock);
    if (v.heldSeconds > 0)
        b.operatorMessage(fmt::sprintf("\n%d wrong passwords for %s: its next try waits %d s\n", v.failures,
                                       accountName, v.heldSeconds));
    failedTry(b);
}

// A try on an account that is held after wrong passwords: refused before its password is asked for
// (so a guess costs the guesser his call, never the line for long), and logged like a wrong one.
// True when the try was refused.
bool refuseHeldAccount(Board& b, int slot, const std::string& accountName, const std::string& typedName) {
    if (b.call.consoleMode) return false;
    AccountVerdict v = b.accountThrottle.verdict(slot, accountName, b.clock);
    if (v.heldSeconds == 0) return false;
    writeCallLog(b, LogKind::BadPassword, typedName);
    b.accountThrottle.noteRefused(slot, accountName);
    b.operatorMessage(fmt::sprintf("\nTry on %s from %s refused: %d wrong passwords lately\n", accountName,
                                   callerAddress(b), v.failures));
    putLine(b, kHeldAccountRefusal);
    failedTry(b);
    return true;
}

// The owner hears of the tries on his account that failed since his last login.
void failedTriesNotice(Board& b, uint32_t tries) {
    if (tries == 0) return;
    atLineStart(b);
    if (tries == 1)
        putLine(b, "* 1 failed login try on your account since your last call *");
    else
        printOutLine(b, "* %d failed login tries on your account since your last call *", tries);
}

// An old account's password that does not follow the rule: a new one, typed twice. False when the
// caller aborts (he does not get in).
bool chooseNewPassword(Board& b, UserRecord& rec) {
    showFile(b, "password", FILE_BLURB);
    for (;;) {
        std::string pw, again;
        if (editLine(b, "new password", pw, kPasswordField, EDIT_ABORT) == KEY_ABORTED) return false;
        if (!passwordOk(pw)) {
            showText(b, TEXT_BAD_PASSWORD);
            continue;
        }
        if (editLine(b, "Re-enter new password to confirm", again, kPasswordField, EDIT_ABORT) == KEY_ABORTED)
            return false;
        if (equalsIgnoreCase(pw, again)) {
            rec.password = hashPassword(pw);
            return true;
        }
        putLine(b, "Didn't match!");
    }
}

// The time limit of the day: false when no minutes are left (text 103, the call ends).
bool startTimeLimit(Board& b) {
    UserRecord& u = b.call.curUser;
    uint8_t t = dailyMinutes(b, u);
    if (t == 0) return true;
    if (u.lastCallDay != b.call.todayDay) u.minutesLeft = t;
    if (u.minutesLeft == 0) {
        showText(b, TEXT_NO_MINUTES_LEFT);
        logout(b, LogoutMode::Leave);
        return false;
    }
    b.call.callLimit = u.minutesLeft;
    startTimer(b.clock, b.call.callTimer, static_cast<uint16_t>(u.minutesLeft * 60));
    return true;
}

// "your birthday month" and "date" until answered, then the greeting on the first call on or after it.
void birthday(Board& b) {
    UserRecord& u = b.call.curUser;
    while (u.birthMonth == 0) {
        long m = askNumber(b, "your birthday month", 1, 12);
        if (m > 0) u.birthMonth = static_cast<uint8_t>(m);
    }
    while (u.birthDay == 0) {
        long d = askNumber(b, "your birthday date", 1, 31);
        if (d > 0) u.birthDay = static_cast<uint8_t>(d);
    }
    LocalTime now = b.clock.now();
    uint16_t bday = packDate(now.year - 1900, u.birthMonth, u.birthDay);
    uint16_t d = b.call.todayDay;
    if (u.lastCallDay != 0 && u.lastCallDay < bday && bday <= d) {
        showText(b, TEXT_BIRTHDAY);
        if (d > bday) showText(b, TEXT_BELATED_BIRTHDAY);
        postSystemNotice(b, LOBBY, fetchText(b, TEXT_BIRTHDAY_NOTICE));
    }
}

// The first login of an account: the policy, read before going on.
void showPolicy(Board& b) {
    atLineStart(b);
    putLine(b, "Please read the following carefully!");
    endLine(b);
    showFile(b, "policy", FILE_HELP);
    atLineStart(b);
    putText(b, "Press any key to continue");
    getKey(b, false);
    endLine(b);
    endLine(b);
}

// Any live pointer in the mailbox.
bool hasMail(const Board& b) {
    uint32_t oldest = baseHeader(b, MsgBase::Mail).lowestMsgNo;
    for (uint32_t no : b.call.curUser.mailNo)
        if (no != 0 && no >= oldest) return true;
    return false;
}

void mailNotice(Board& b) {
    if (!hasMail(b)) return;
    bool fresh = roomHasNew(b, MAIL);
    printOut(b, "\f* You have %sprivate Mail in Mail> *", fresh ? "new " : "");
    endLine(b);
    if (!fresh || (b.call.curUser.userFlags & USER_EXPERT)) return;
    if (askYesNo(b, false, "Do you wish to read your new mail now") == 1) {
        enterRoom(b, kMailRoomName, Marking::None);
        readNewMessages(b);
        enterRoom(b, b.cfg.baseRoomName, Marking::Goto);
    } else {
        showText(b, TEXT_MAIL_DECLINED);
    }
}

// Steps 7 to 19 of a login with the password right: the caller is in.
void loggedIn(Board& b, UserRecord& rec, int slot) {
    Call& call = b.call;
    b.loginThrottle.forget(callerAddress(b));
    const uint32_t failedTries = b.accountThrottle.takeFailedTries(slot, rec.userName);
    call.curUser = std::move(rec);
    call.curLogSlot = slot;
    call.loggedIn = true;
    loadRoom(b, LOBBY);
    refreshCallState(b);
    UserRecord& u = call.curUser;
    bool firstUse = u.callCount == 0;
    writeCallLog(b, firstUse ? LogKind::NewUser : LogKind::Login, u.userName);
    failedTriesNotice(b, failedTries);
    call.callLimit = 0;
    call.todayDay = today(b.clock);
    // The day's minutes run from here, before the terminal questions of a first use: a call that
    // ends during them is logged out with the minutes it has left, never with none.
    if (!startTimeLimit(b)) return;
    if (firstUse) {
        newUserSetup(b);
        u.firstCallDay = call.todayDay;
    }
    if (u.callCount < UINT16_MAX) ++u.callCount;
    showText(b, TEXT_FIRST_GREETING + b.clock.now().second % kGreetings);
    if (!(u.userFlags & USER_REGISTERED) && (b.cfg.flags2 & CFG2_MUSTREGISTER)) registerUntilDone(b);
    if (b.cfg.flags2 & CFG2_BIRTHDAY) birthday(b);
    showFile(b, "logon", FILE_BLURB);
    callHook(b.hooks.showNewRoomInfo, b);  // the Lobby's
    if (u.callCount == 1) showPolicy(b);
    readNewMessages(b);
    listKnownRooms(b, (u.userFlags & USER_EXPERT) ? KnownList::Short : KnownList::Long);
    mailNotice(b);
    if (!compactMailbox(b)) showText(b, TEXT_MAILBOX_STILL_FULL);
    if (u.userFlags & USER_SYSOP) {
        if (fileExists(kRegistrationsFile)) showText(b, TEXT_NEW_REGISTRATIONS);
        if (call.consoleMode && (b.cfg.flags2 & CFG2_CONSOLECHAT)) b.cfg.flags &= static_cast<uint8_t>(~CFG_CHATOFF);
    }
}

}  // namespace

std::string callerAddress(const Board& b) {
    if (b.call.consoleMode) return {};
    std::string address = b.line ? b.line->callerAddress() : std::string();
    return address.empty() ? b.call.callerIdText : address;
}

void refuseThrottledCaller(Board& b) {
    if (b.call.consoleMode || !b.call.online) return;
    const std::string address = callerAddress(b);
    AddressVerdict v = b.loginThrottle.verdict(address, b.clock);
    if (!v.refuse) return;
    b.operatorMessage(fmt::sprintf("\nCall from %s refused: %d wrong passwords\n", address, v.failures));
    putLine(b, kThrottleRefusal);
    noteCallEnd(b, CallEnd::Refused);
    hangUp(b);
    carrierLost(b);
}

void login(Board& b, const std::string& typed) {
    std::string name = normalizeSpaces(typed);
    if (name.empty()) {
        showText(b, TEXT_BAD_NAME);
        return;
    }
    // An account is looked up by whatever name it has; the name rule is for new accounts. (A name
    // the rule refuses may still be an account's: one made before the rule held, or the name a
    // sysop once gave the sysop's account.)
    UserRecord rec;
    int slot = findUser(b, true, name, rec).slot.value_or(-1);
    if (slot < 0) {
        // A log number that names no account is no name for a new one either.
        if (!nameOk(name)) {
            showText(b, TEXT_BAD_NAME);
        } else if (!(b.cfg.flags & CFG_OPEN) && !b.call.consoleMode) {
            showFile(b, "closed", FILE_BLURB);
            if (askYesNo(b, false, "Do you want to leave info") == 1 && registerCaller(b)) {
                showFile(b, "closednd", FILE_BLURB);
                if (b.cfg.flags2 & CFG2_MUSTLOGIN) logout(b, LogoutMode::Leave);
            }
        } else if (askYesNo(b, false, "No record, enter as new user") == 1) {
            newUser(b, name);
        }
        return;
    }
    const std::string typedName = typed.substr(0, kNameField - 1);
    if (refuseHeldAccount(b, slot, name, typedName)) return;
    std::string pw;
    if (b.doorMode && !b.loginPassword.empty()) {
        pw = b.loginPassword;
    } else if (editLine(b, "password", pw, kPasswordField, EDIT_ABORT) == KEY_ABORTED) {
        return;
    }
    if (!checkUserPassword(b, rec, slot, pw)) {
        wrongPassword(b, slot, name, typedName);
        return;
    }
    if (!passwordOk(pw) && !chooseNewPassword(b, rec)) return;
    loggedIn(b, rec, slot);
}

void loginCommand(Board& b, int code) {
    if (b.call.loggedIn) {
        showText(b, TEXT_ALREADY_LOGGED_IN);
        return;
    }
    // An address that gave wrong passwords lately waits before it may try a name.
    AddressVerdict v = b.loginThrottle.verdict(callerAddress(b), b.clock);
    if (v.delay > 0 && !b.call.consoleMode) slowDown(b, v.delay);
    std::string name;
    if (code == CMD_LOGIN) {
        endLine(b);
        // "?" ends the answer early: the hint, then the same question with the text kept.
        for (;;) {
            if (editLine(b, "name", name, kNameField, EDIT_KEEP | EDIT_ABORT | EDIT_ECHO) == KEY_ABORTED) return;
            size_t q = name.find('?');
            if (q == std::string::npos) break;
            name.erase(q);
            putText(b, "\benter name");
            endLine(b);
        }
        name = normalizeSpaces(name);
    } else {
        name = normalizeSpaces(b.call.menuArg);
    }
    if (name.empty()) return;
    login(b, loginNameFor(b, name));
}

std::string loginNameFor(Board& b, const std::string& typed) {
    if (!equalsIgnoreCase(typed, "Sysop")) return capitaliseWords(typed);
    std::string name;
    UserRecord rec;
    return findSysop(b, name, rec) ? name : b.cfg.sysopName;
}

}  // namespace vlmr
