/*
 * Settles who a mail goes to and leaves the address in curMsg and, for an account on this system,
 * in the MailAddressee. resolveRecipient takes the recipient already in curMsg or has askAddress
 * prompt for one, then tries it in a fixed order: node address, mail group, the sysop and system
 * names, and last the user log. An account found there can still pass the mail on through
 * forwarded, which turns it into a node address. The account stays in `to` only when the mail is
 * for a mailbox here.
 */
#include "commands/recipient.h"

#include <cctype>
#include <optional>
#include <string>

#include "commands/pickuser.h"
#include "core/board.h"
#include "core/stringutil.h"
#include "core/textnumbers.h"
#include "formats/noderecord.h"
#include "msgs/mailgroups.h"
#include "msgs/msglist.h"
#include "net/nodedisplay.h"
#include "netdata/nodetable.h"
#include "posting/delivery.h"
#include "term/input.h"
#include "term/output.h"
#include "text/textresource.h"
#include "text/textuses.h"
#include "users/userlog.h"

namespace vlmr {

namespace {

constexpr size_t kAddressSize = 41;  // at most 40 characters typed

std::string cut(std::string_view s) { return std::string(s.substr(0, kMsgNameMax)); }

// False does not refuse the mail: resolveRecipient then addresses it to the sysop.
bool mayMailAnyone(const Board& b) {
    const uint16_t f = b.call.curUser.userFlags;
    if (!b.call.loggedIn || (f & USER_NOWRITE)) return false;
    return !(b.cfg.flags & CFG_MAILSYSOPONLY) || (f & (USER_AIDE | USER_ROOMAIDE));
}

// The prompt: the typed address in curMsg (recipient, netDest); false when the caller gives none.
bool askAddress(Board& b) {
    MessageRecord& m = b.call.curMsg;
    std::string typed;
    for (;;) {
        if (editLine(b, "recipient", typed, kAddressSize, EDIT_KEEP | EDIT_ABORT | EDIT_ECHO) == KEY_ABORTED)
            return false;
        std::string answer = normalizeSpaces(typed);
        if (answer.empty()) return false;
        const size_t at = answer.find('@');
        // Tested ahead of the "?", so a caller without USER_NETPRIV cannot list nodes either.
        if (at != std::string::npos && !(b.call.curUser.userFlags & USER_NETPRIV)) {
            showText(b, TEXT_NO_NETWORK_RIGHTS);
            continue;
        }
        // "jo?" lists the users containing "jo"; "jo@be?" lists nodes for "be" and hands "jo@be"
        // back to editLine. A "?" before the "@" cuts the node part off, so users are listed.
        if (size_t q = answer.find('?'); q != std::string::npos) {
            answer.erase(q);
            if (size_t a = answer.find('@'); a != std::string::npos)
                listNodes(b, answer.substr(a + 1), false);
            else
                listUsers(b, answer);
            typed = answer;
            continue;
        }
        if (at != std::string::npos) {
            // "Bob Baker @ Beta", as a message header shows an address, names the node "Beta" and the
            // user "Bob Baker": the blanks around the "@" belong to neither.
            std::string nodeText = normalizeSpaces(answer.substr(at + 1));
            std::optional<int> node = findNodeByName(b, nodeText);
            if (!node) {
                showText(b, TEXT_NO_SUCH_SYSTEM, nodeText);
                return false;
            }
            m.netDest = b.nettab[static_cast<size_t>(*node)].name;
            m.recipient = cut(normalizeSpaces(answer.substr(0, at)));
        } else {
            m.recipient = cut(answer);
        }
        return true;
    }
}

// The addressee's forwarding to another system, when it applies: the credit spent, the mail readdressed.
bool forwarded(Board& b, MailAddressee& to) {
    UserRecord& r = to.rec;
    if (r.forwardSystem.empty() || !(r.userFlags & USER_NETPRIV)) return false;
    std::optional<int> node = findNodeByName(b, r.forwardSystem);
    if (!node) return false;
    const bool local = (b.nettab[static_cast<size_t>(*node)].nodeFlags & NODE_LOCAL) != 0;
    // Only a node that is not local costs a credit. Stopping at 0 also keeps the decrement below
    // from wrapping; the mail then stays in the mailbox here.
    if (!local && r.ldCredits == 0) return false;
    if (!local) {
        --r.ldCredits;
        writeUser(b, r, to.slot);
    }
    // The node's name as stored: the mail is spooled to the node of exactly that name.
    b.call.curMsg.netDest = b.nettab[static_cast<size_t>(*node)].name;
    if (!r.forwardName.empty()) b.call.curMsg.recipient = r.forwardName;
    return true;
}

}  // namespace

std::string capitaliseName(std::string_view name) {
    // Only the four characters tested below start a new word, and a digit or sign leaves `start`
    // as it is: "o'NEIL" becomes "O'neil", ">aides" becomes ">Aides" and "3rd" becomes "3Rd".
    std::string out(name);
    bool start = true;
    for (char& c : out) {
        auto u = static_cast<unsigned char>(c);
        if (std::isalpha(u)) {
            c = static_cast<char>(start ? std::toupper(u) : std::tolower(u));
            start = false;
        } else if (c == ' ' || c == '.' || c == '?' || c == '!') {
            start = true;
        }
    }
    return out;
}

bool resolveRecipient(Board& b, MailAddressee& to) {
    to = MailAddressee{};
    MessageRecord& m = b.call.curMsg;
    if (b.call.curRoomNo != MAIL) {
        m.recipient.clear();
        return true;
    }
    if (!mayMailAnyone(b)) {
        m.recipient = b.cfg.sysopName;
        showText(b, TEXT_MAIL_TO_SYSOP);
    } else if (m.recipient.empty()) {
        if (!askAddress(b)) return false;
        // With a node given, "Sysop" is left alone, since it then means the sysop of that system.
        if (m.netDest.empty() && equalsIgnoreCase(m.recipient, "Sysop")) m.recipient = b.cfg.sysopName;
    }
    m.recipient = capitaliseName(m.recipient);
    // A name on another node is not looked up here; `to` stays blank.
    if (!m.netDest.empty()) return true;
    if (!m.recipient.empty() && m.recipient[0] == '>') {
        if (std::optional<std::string> group = findMailGroup(b, m.recipient)) {
            m.recipient = cut(*group);
            return true;
        }
    }
    // Still possible when curMsg came in with this name or the configured sysop name is itself
    // "Sysop"; it passes without an account.
    if (equalsIgnoreCase(m.recipient, "Sysop")) return true;
    if (equalsIgnoreCase(m.recipient, fetchText(b, TEXT_SYSTEM_AUTHOR)) && (b.call.curUser.userFlags & USER_SYSOP))
        return true;

    // A separate copy goes to findUser, so the texts for a failed search still show what was asked
    // for.
    std::string name = m.recipient;
    UserMatch found = name.empty() ? UserMatch{} : findUser(b, false, name, to.rec);
    if (found.ambiguous) {
        showText(b, TEXT_MATCHING_LIST);
        listUsers(b, m.recipient);
        to = MailAddressee{};
        return false;
    }
    if (!found.slot) {
        showText(b, TEXT_NO_SUCH_USER, m.recipient);
        to = MailAddressee{};
        return false;
    }
    to.slot = *found.slot;
    m.recipient = name;
    if (b.call.loggedIn && equalsIgnoreCase(name, b.call.curUser.userName)) {
        showText(b, TEXT_MAIL_TO_ONESELF);
        to = MailAddressee{};
        return false;
    }
    // Forwarding comes before the mailbox check, so a full mailbox here does not stop mail that
    // leaves for another node.
    if (forwarded(b, to)) {
        to = MailAddressee{};
        return true;
    }
    if (!purgeMailbox(to.rec, lowestMailNo(b))) {
        showText(b, TEXT_MAILBOX_FULL, to.rec.userName);
        to = MailAddressee{};
        return false;
    }
    return true;
}

}  // namespace vlmr
