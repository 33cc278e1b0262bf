/*
 * Runs the sysop's function menu and the commands behind it. sysopMenu checks access, then turns
 * each key into a code and dispatches it until the sysop quits, switches to modem mode or confirms
 * the exit. The commands work on shared Board state: configuration flags are flipped in place, and
 * an exit only sets a request and an exit code for others to act on. Commands that pick a user
 * compare his log slot with the caller's, because a logged-in caller has a live record in curUser
 * beside the one in the log.
 */
#include "commands/sysopmenu.h"

#include <fmt/printf.h>

#include "commands/askroom.h"
#include "commands/handlers.h"
#include "commands/lure.h"
#include "commands/pickuser.h"
#include "commands/registration.h"
#include "commands/useredit.h"
#include "core/board.h"
#include "core/textnumbers.h"
#include "extern/runoutside.h"
#include "net/netmenu.h"
#include "term/console.h"
#include "term/input.h"
#include "term/keywait.h"
#include "term/output.h"
#include "text/menu.h"
#include "text/textresource.h"
#include "users/timelimit.h"
#include "users/userlog.h"

namespace vlmr {

namespace {

constexpr size_t kCommandLineField = 77;  // 76 characters

// The codes start at 1, which leaves 0 for the "Register " row; that row has no action of its own
// and opens a submenu.
enum SysopCode : uint8_t {
    SYS_RESET_TIMER = 1,
    SYS_CHAT,
    SYS_EDIT_USER,
    SYS_EXAMINE_REGIS,
    SYS_FORCE_NET,
    SYS_LIST_IN_ROOM,
    SYS_KILL,
    SYS_LURE,
    SYS_MODEM_MODE,
    SYS_NET,
    SYS_OUTSIDE,
    SYS_QUIT,
    SYS_REGIS_FILE,
    SYS_REGIS_USER,
    SYS_SNOOP,
    SYS_UNLURE,
    SYS_EXIT,
};

// The codes of this submenu come back through the same menuKey call and are handled in sysopMenu's
// switch, so they must differ from those of the main menu.
const KeyRow registerMenu[] = {
    {'f', "regis File", 0, SYS_REGIS_FILE, nullptr},
    {'u', "user", 0, SYS_REGIS_USER, nullptr},
    {},
};

const KeyRow sysopFnMenu[] = {
    {'b', "reset logon timer to Beginning", 0, SYS_RESET_TIMER, nullptr},
    {'c', "toggle Chat flag", 0, SYS_CHAT, nullptr},
    {'d', "eDit user", 0, SYS_EDIT_USER, nullptr},
    {'e', "Examine regis data", 0, SYS_EXAMINE_REGIS, nullptr},
    {'f', "Force anytime net", 0, SYS_FORCE_NET, nullptr},
    {'i', "lIst users in room", 0, SYS_LIST_IN_ROOM, nullptr},
    {'k', "Kill account", 0, SYS_KILL, nullptr},
    {'l', "Lure to room", 0, SYS_LURE, nullptr},
    {'m', "Modem mode", 0, SYS_MODEM_MODE, nullptr},
    {'n', "Net stuff", 0, SYS_NET, nullptr},
    {'o', "Outside command", 0, SYS_OUTSIDE, nullptr},
    {'q', "Quit back", 0, SYS_QUIT, nullptr},
    {'r', "Register ", 0, 0, registerMenu},
    {'s', "toggle Snoop", 0, SYS_SNOOP, nullptr},
    {'u', "Unlure from room", 0, SYS_UNLURE, nullptr},
    {'x', "eXit", 0, SYS_EXIT, nullptr},
    {},
};

// Supplies the start of the word in "%sabled", giving "enabled" or "disabled".
const char* enabled(bool on) { return on ? "en" : "dis"; }

// A full day's allowance: the account's limit, the board's default for 0.
void resetLogonTimer(Board& b) {
    uint8_t minutes = dailyMinutes(b, b.call.curUser);
    // There is nothing to reset without a logged-in caller, a limit on the call and an allowance
    // above 0.
    if (!b.call.loggedIn || b.call.callLimit == 0 || minutes == 0) {
        showText(b, TEXT_NO_TIMER_TO_RESET);
        return;
    }
    if (askYesNo(b, false, "Confirm") != 1) return;
    // The limit, the minutes left in the account and the running timer are set together so that
    // they agree. The timer takes seconds: 60 minutes become 3600, and even 255 minutes give
    // 15300, which fits 16 bits.
    b.call.callLimit = minutes;
    b.call.curUser.minutesLeft = minutes;
    startTimer(b.clock, b.call.callTimer, static_cast<uint16_t>(minutes * 60));
}

void editUserCommand(Board& b) {
    UserRecord rec;
    int slot = pickUser(b, rec);
    if (slot < 0 || askYesNo(b, false, "Confirm") != 1) return;
    // The logged-in caller is edited on a copy of his live record, which gets the confirmed edit back.
    bool self = b.call.loggedIn && slot == b.call.curLogSlot;
    if (self) rec = b.call.curUser;
    // The live record is replaced only when the edit was confirmed and concerns the caller
    // himself.
    if (editUser(b, slot, rec) && self) b.call.curUser = rec;
}

// Each line the sysop types runs through the command processor ("~comspec~" "/c ..."); running it is
// the job, so this is the one place a typed text reaches a shell.
void outsideCommand(Board& b) {
    if (!outsideProgramsAllowed(b)) {
        putLine(b, "Outside commands run only at the console.");
        b.operatorMessage("\nOutside command refused on the caller's line (see outsideFromLine in vlmrcnfg.sys)\n");
        return;
    }
    for (;;) {
        std::string line;
        // An abort or an empty line ends the loop; otherwise the next command is asked for after
        // each run.
        if (askString(b, "command line", line, kCommandLineField, true) == KEY_ABORTED || line.empty()) return;
        // A typed "dir" is passed on as "/c dir".
        runOutside(b, "", kComspec, "/c " + line, RUN_REDIRECT | RUN_SAVE_TABLES | RUN_REDIR_DASH);
    }
}

void modemMode(Board& b) {
    leaveConsoleMode(b);
    // CFG_CHATOFF is set when chat is off, hence the negation. The text goes to the console, as
    // console mode has just been left, and sysopMenu returns right after.
    consolePrintf(b, "Chat mode %sabled\f", enabled(!(b.cfg.flags & CFG_CHATOFF)));
}

}  // namespace

void killAccount(Board& b) {
    UserRecord rec;
    int slot = pickUser(b, rec);
    if (slot < 0) return;
    bool self = b.call.loggedIn && slot == b.call.curLogSlot;
    if (rec.ldCredits) putLine(b, "Has credit for l-d!");
    if (self) putLine(b, "User is logged in!");
    if (askYesNo(b, false, "Confirm") != 1) return;
    // The caller's session is closed before his account is deleted, and only after the
    // confirmation. The logtab search must come after this step, since the logout can change the
    // order of the table.
    if (self) callHook(b.hooks.logout, b, LogoutMode::Stay);
    // The logout may have moved the account in logtab: its entry is found again by slot.
    for (size_t i = 0; i < b.logtab.size(); ++i)
        if (b.logtab[i].logSlot == slot) b.call.foundLogTabIdx = static_cast<int>(i);
    deleteUser(b, rec, slot);
    putLine(b, "Deleted");
}

void listUsersInRoom(Board& b) {
    int room = askRoom(b);
    // Rooms beyond kRoomStateSlots have no entry in the users' roomAccess arrays and cannot be
    // listed.
    if (room < 0 || static_cast<size_t>(room) >= kRoomStateSlots) return;
    uint16_t id = b.roomtab[room].roomId;
    for (const LogTabEntry& e : b.logtab) {
        if (!(e.ltFlags & LT_INUSE)) continue;
        UserRecord rec;
        readUser(b, rec, e.logSlot);
        // Only an entry equal to the room's present id counts. Users who forgot the room carry an
        // extra bit, and those who hold an id from before a change in editRoom no longer match.
        if (rec.roomAccess[room] == id) putLine(b, rec.userName);
        if (b.call.outputState == OUT_STOP || b.call.outputState == OUT_NEXT) break;
    }
    // A stop or next typed during the list applies to the list alone; the state is reset so that
    // the menu's output is shown again.
    b.call.outputState = OUT_NORMAL;
}

void sysopMenu(Board& b) {
    // With CFG2_SYSOPMENU set, the menu opens only for a logged-in account with USER_SYSOP; with
    // it clear, this test does not apply.
    if ((b.cfg.flags2 & CFG2_SYSOPMENU) && !(b.call.loggedIn && (b.call.curUser.userFlags & USER_SYSOP))) return;
    for (;;) {
        int code = menuKey(b, nullptr, "Sysop fn: ", sysopFnMenu);
        endLine(b);
        switch (code) {
            case SYS_RESET_TIMER: resetLogonTimer(b); break;
            case SYS_CHAT:
                b.cfg.flags ^= CFG_CHATOFF;
                printOutLine(b, "Chat mode %sabled", enabled(!(b.cfg.flags & CFG_CHATOFF)));
                break;
            case SYS_EDIT_USER: editUserCommand(b); break;
            case SYS_FORCE_NET:
                // This only toggles the request; no net session is started from here.
                b.forceNetRequest = !b.forceNetRequest;
                printOutLine(b, "Force Anytime Net %sabled", enabled(b.forceNetRequest));
                break;
            case SYS_LIST_IN_ROOM: listUsersInRoom(b); break;
            case SYS_KILL: killAccount(b); break;
            case SYS_LURE: lureUser(b, -1, true); break;
            case SYS_UNLURE: lureUser(b, -1, false); break;
            // Modem mode leaves the menu at once, unlike the other commands, which return to the
            // prompt.
            case SYS_MODEM_MODE: modemMode(b); return;
            case SYS_OUTSIDE: outsideCommand(b); break;
            case SYS_EXAMINE_REGIS: examineRegistration(b); break;
            case SYS_REGIS_FILE: processRegistrations(b, true); break;
            case SYS_REGIS_USER: processRegistrations(b, false); break;
            case SYS_NET: netMenu(b); break;
            case SYS_SNOOP:
                b.cfg.flags3 ^= CFG3_SNOOPOFF;
                // The call keeps its own copy of the snoop setting, so it is updated with the
                // configuration flag and the change applies to the current call.
                b.call.snoopOff = (b.cfg.flags3 & CFG3_SNOOPOFF) != 0;
                printOutLine(b, "Snoop %sabled", enabled(!b.call.snoopOff));
                break;
            case SYS_QUIT: return;
            case SYS_EXIT:
                // Without a yes the sysop stays in the menu and nothing is requested.
                if (askYesNo(b, false, "Confirm") != 1) break;
                b.quitRequested = true;
                // The exit code tells whether the exit was ordered at the console or over the
                // line.
                b.exitCode = b.call.consoleMode ? kExitSysopConsole : kExitSysopRemote;
                return;
            default: break;
        }
    }
}

}  // namespace vlmr
