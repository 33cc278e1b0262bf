/*
 * Turns a typed name into one account, asking again until exactly one fits or the caller gives up.
 * pickUser calls listUsers to show the candidates, both on request and when a name fits several
 * accounts.
 */
#include "commands/pickuser.h"

#include <fmt/format.h>

#include "commands/accountrules.h"
#include "core/board.h"
#include "core/stringutil.h"
#include "core/textnumbers.h"
#include "term/input.h"
#include "term/output.h"
#include "text/textresource.h"
#include "users/userlog.h"

namespace vlmr {

void listUsers(Board& b, std::string_view part) {
    endLine(b);
    bool any = false;
    for (const LogTabEntry& e : b.logtab) {
        // logSlot indexes usernames, so an entry beyond its end is passed over.
        if (!(e.ltFlags & LT_INUSE) || e.logSlot >= b.usernames.size()) continue;
        std::string name = b.usernames[e.logSlot];
        if (name.empty() || (!part.empty() && containsIgnoreCase(name, part) == std::string_view::npos)) continue;
        // Changes only the local copy, so that a name is not split at a line's end.
        for (char& c : name)
            if (c == ' ') c = kNonBreakingBlank;
        putText(b, any ? ", " + name : name);
        any = true;
        if (b.call.outputState == OUT_STOP || b.call.outputState == OUT_NEXT) break;
    }
    if (!any) showText(b, TEXT_NO_USERS);
    endLine(b);
}

int pickUser(Board& b, UserRecord& rec) {
    for (;;) {
        std::string typed;
        // An abort gives -3 and a blank answer -1, so callers can test for any negative value.
        if (askString(b, "who", typed, kNameField, true) == KEY_ABORTED) return -3;
        typed = normalizeSpaces(typed);
        if (typed.empty()) return -1;
        size_t ask = typed.find('?');
        // "jo?" lists the names containing "jo"; a lone "?" passes an empty part, which lists
        // everyone.
        if (ask != std::string::npos) {
            showText(b, TEXT_MATCHING_LIST);
            listUsers(b, typed.substr(0, ask));
            continue;
        }
        std::string name = typed;
        UserMatch found = findUser(b, false, name, rec);
        if (found.ambiguous) {
            showText(b, TEXT_MATCHING_LIST);
            listUsers(b, typed);
        } else if (!found.slot) {
            showText(b, TEXT_NO_SUCH_USER, typed);
        } else {
            putLine(b, fmt::format("Name: {}", name));
            return *found.slot;
        }
    }
}

}  // namespace vlmr
