/*
 * Runs a loop in which each pass of editUser takes one menu code, changes the record in memory and
 * shows the menu again, until Quit edit ends it. The helpers above it work on the same record by
 * reference, and the name and password rows take their typed text from b.call.menuArg. A confirmed
 * quit writes the user log first and then brings b.usernames and the logtab flags into line with
 * it, so those tables hold the old values while the edit lasts.
 */
#include "commands/useredit.h"

#include "commands/accountrules.h"

#include <fmt/printf.h>

#include "core/board.h"
#include "core/password.h"
#include "core/stringutil.h"
#include "core/textnumbers.h"
#include "term/input.h"
#include "term/output.h"
#include "text/menu.h"
#include "text/textresource.h"
#include "users/timelimit.h"
#include "users/userlog.h"

namespace vlmr {

namespace {

// Row codes: the key itself, but the two rows with an argument, whose codes the menu's argument help knows.
constexpr uint8_t EDIT_NAME = 236;
constexpr uint8_t EDIT_PASSWORD = 244;
// Shortest password the sysop may give an account (it is asked for a better one at its next login).
constexpr size_t kMinSysopSetPassword = 4;

// The fourth value of a row is the code that editUser switches on. A new row needs a case there,
// since its default branch passes over unknown codes without a message.
const KeyRow userEditMenu[] = {
    {'a', "Aide privs", 0, 'a', nullptr},
    {'b', "Birthday", 0, 'b', nullptr},
    {'c', "LD net Credits", 0, 'c', nullptr},
    {'d', "Deregister", 0, 'd', nullptr},
    {'e', "nEt privs", 0, 'e', nullptr},
    {'i', "wrIte privs", 0, 'i', nullptr},
    {'l', "List", 0, 'l', nullptr},
    {'n', "Name ", kNameField, EDIT_NAME, nullptr},
    {'o', "dOwnload privs", 0, 'o', nullptr},
    {'p', "Permanent", 0, 'p', nullptr},
    {'q', "Quit edit", 0, 'q', nullptr},
    {'r', "Room aide", 0, 'r', nullptr},
    {'s', "Sysop privs", 0, 's', nullptr},
    {'t', "set Time limit", 0, 't', nullptr},
    {'w', "passWord ", kNameField, EDIT_PASSWORD, nullptr, true},
    {},
};

void privilegeLine(Board& b, const UserRecord& rec, bool gets, const char* word) {
    printOutLine(b, "\f%s %s %s privs", rec.userName, gets ? "gets" : "loses", word);
}

// Flips `flag`; the line tells whether the account now has the privilege (`hasWhenSet` false for the
// bits that take a privilege away).
void flipPrivilege(Board& b, UserRecord& rec, uint16_t flag, const char* word, bool hasWhenSet = true) {
    // XOR turns the bit over, so choosing the same row twice restores it. With USER_NOWRITE just
    // set and hasWhenSet false, set == hasWhenSet is false and the line says "loses".
    rec.userFlags ^= flag;
    bool set = rec.userFlags & flag;
    privilegeLine(b, rec, set == hasWhenSet, word);
}

// Makes dependent flags follow another one. Callers flip the leading flag first and pass its new
// state as `on`.
void setWithFlag(UserRecord& rec, uint16_t flags, bool on) {
    if (on)
        rec.userFlags |= flags;
    else
        rec.userFlags = static_cast<uint16_t>(rec.userFlags & ~flags);
}

// Changes only the record, and only after every check has passed; a refused name leaves the old
// one in place and returns to the menu.
void editName(Board& b, int slot, UserRecord& rec) {
    std::string name = normalizeSpaces(b.call.menuArg);
    if (name.empty()) {
        showText(b, TEXT_EMPTY_NAME_ARGUMENT);
        return;
    }
    if (!nameOk(name)) {
        showText(b, TEXT_BAD_NAME);
        return;
    }
    // The lookup gets a copy of the name and a record of its own, so neither the name to be stored
    // nor the account being edited depends on what findUser does with them.
    std::string probe = name;
    UserRecord other;
    std::optional<int> found = findUser(b, true, probe, other).slot;
    // Finding the account's own slot is no clash, so a name that still leads to this account is
    // accepted.
    if (found && *found != slot) {
        showText(b, TEXT_NAME_TAKEN);
        return;
    }
    rec.userName = name;
}

void editPassword(Board& b, UserRecord& rec) {
    // A moved-from string may still hold characters, so the clear that follows is what makes
    // menuArg certainly empty.
    std::string typed = std::move(b.call.menuArg);
    b.call.menuArg.clear();  // the clear text is kept no longer than needed
    if (typed.empty()) {
        showText(b, TEXT_EMPTY_PASSWORD_ARGUMENT);
    } else if (typed.size() < kMinSysopSetPassword) {
        // Three characters are refused and four accepted; in both refusals the old password stays,
        // so an empty argument cannot remove it.
        showText(b, TEXT_BAD_PASSWORD);
    } else {
        // Only the hash enters the record, which is why showUser can tell no more than whether a
        // password is set.
        rec.password = hashPassword(typed);
        endLine(b);
    }
}

}  // namespace

void showUser(Board& b, const UserRecord& rec) {
    endLine(b);
    printOutLine(b, "%s, %s, birthday %d/%d, %d credits, %d time", rec.userName,
                 rec.password.empty() ? "no password" : "password set", rec.birthMonth, rec.birthDay, rec.ldCredits,
                 rec.timeLimit);
    auto no = [&](uint16_t f) { return (rec.userFlags & f) ? "" : "not "; };
    // These bits forbid something, so the wording runs opposite to `no`: USER_NOWRITE set gives
    // "can't write msgs".
    auto cant = [&](uint16_t f) { return (rec.userFlags & f) ? "'t" : ""; };
    printOutLine(b, "%ssysop, %saide, %sroom aide, %sperm, %sregistered, can%s download, can%s write msgs, %snet privs",
                 no(USER_SYSOP), no(USER_AIDE), no(USER_ROOMAIDE), no(USER_PERM), no(USER_REGISTERED),
                 cant(USER_NODOWNLOAD), cant(USER_NOWRITE), (rec.userFlags & USER_NETPRIV) ? "" : "No ");
}

bool editUser(Board& b, int slot, UserRecord& rec) {
    // Looking a name up moves foundLogTabIdx; the account's own entry is where it was found.
    const int tabIdx = b.call.foundLogTabIdx;
    showUser(b, rec);
    for (;;) {
        int code = menuKey(b, nullptr, "User edit: ", userEditMenu);
        switch (code) {
            case 'a':
                flipPrivilege(b, rec, USER_AIDE, "aide");
                // Permanence follows the aide bit both ways: taking aide away also clears
                // USER_PERM, even if the Permanent row had set it earlier.
                setWithFlag(rec, USER_PERM, rec.userFlags & USER_AIDE);
                break;
            case 'b': {
                endLine(b);
                // Both answers are taken before either is stored, so giving up at the day leaves
                // the old month too.
                long month = askNumber(b, "birthday month", 1, 12);
                if (month == KEY_ABORTED) break;
                long day = askNumber(b, "birthday date", 1, 31);
                if (day == KEY_ABORTED) break;
                rec.birthMonth = static_cast<uint8_t>(month);
                rec.birthDay = static_cast<uint8_t>(day);
                break;
            }
            case 'c': {
                printOutLine(b, "\fCurrent credits: %d", rec.ldCredits);
                // The range fits the one-byte field, and the abort value is tested on the long
                // before it is narrowed.
                long credits = askNumber(b, "credits", 0, 255);
                if (credits != KEY_ABORTED) rec.ldCredits = static_cast<uint8_t>(credits);
                break;
            }
            // Clears the bit instead of flipping it, so choosing it again changes nothing.
            case 'd': rec.userFlags = static_cast<uint16_t>(rec.userFlags & ~USER_REGISTERED); break;
            case 'e': flipPrivilege(b, rec, USER_NETPRIV, "net"); break;
            case 'i': flipPrivilege(b, rec, USER_NOWRITE, "write", false); break;
            case 'l': showUser(b, rec); break;
            case EDIT_NAME: editName(b, slot, rec); break;
            case 'o': flipPrivilege(b, rec, USER_NODOWNLOAD, "download", false); break;
            case 'p': flipPrivilege(b, rec, USER_PERM, "perm"); break;
            case 'r': flipPrivilege(b, rec, USER_ROOMAIDE, "room aide"); break;
            case 's':
                flipPrivilege(b, rec, USER_SYSOP, "sysop");
                // Runs after the flip and reads the new sysop bit: a new sysop gains aide and
                // perm, and one who loses the privilege loses both with it.
                setWithFlag(rec, USER_AIDE | USER_PERM, rec.userFlags & USER_SYSOP);
                break;
            case 't': {
                printOutLine(b, "\fCurrent limit is %d", rec.timeLimit);
                long limit = askNumber(b, "time", 0, 255);
                if (limit != KEY_ABORTED) {
                    // 0 gives the account the board's default, minutes left today included.
                    rec.timeLimit = static_cast<uint8_t>(limit);
                    // A limit of 60 also sets today's remaining minutes to 60, whatever was used
                    // before. timeLimit is stored first because dailyMinutes is handed the record.
                    rec.minutesLeft = limit == 0 ? dailyMinutes(b, rec) : rec.timeLimit;
                }
                break;
            }
            case EDIT_PASSWORD: editPassword(b, rec); break;
            case 'q': {
                showUser(b, rec);
                // Any answer but yes leaves the editor without writing. The caller's `rec` still
                // carries the changes then, so the return value tells whether they count.
                if (askYesNo(b, false, "Confirm") != 1) return false;
                writeUser(b, rec, slot);
                // The cast turns a negative slot into a huge number, so this one test keeps out
                // both ends of the range.
                if (static_cast<size_t>(slot) < b.usernames.size()) b.usernames[slot] = rec.userName;
                // A lookup in editName may have left the index on another account; it must be back
                // before the flags are updated, as updateLogTabFlags is not given the slot.
                b.call.foundLogTabIdx = tabIdx;
                updateLogTabFlags(b, rec);
                return true;
            }
            default: break;
        }
    }
}

}  // namespace vlmr
