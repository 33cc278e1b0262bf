#include <cctype>

#include "commands/commandtables.h"
#include "commands/handlers.h"
#include "core/board.h"
#include "core/stringutil.h"
#include "term/input.h"
#include "term/output.h"
#include "text/textresource.h"

namespace {

constexpr size_t kNameSize = 20;

// The first letter of each word in upper case.
std::string capitaliseWords(const std::string& name) {
    std::string out = name;
    bool start = true;
    for (char& c : out) {
        if (start) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        start = c == ' ';
    }
    return out;
}

// The login itself (name, password, the caller's record) belongs to the account code.
void loginAs(Board& b, const std::string&) { notAvailable(b); }

}  // namespace

std::string loginNameFor(const Board& b, const std::string& typed) {
    if (equalsIgnoreCase(typed, "Sysop")) return b.cfg.sysopName;
    return capitaliseWords(typed);
}

void loginCommand(Board& b, int code) {
    if (b.call.loggedIn) {
        showText(b, 4);
        return;
    }
    std::string name;
    if (code == CMD_LOGIN) {
        endLine(b);
        // "?" ends the answer early: the hint, then the same question with the text kept.
        for (;;) {
            if (editLine(b, "name", name, kNameSize, EDIT_KEEP | EDIT_ABORT | EDIT_ECHO) == KEY_ABORTED) return;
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
    loginAs(b, loginNameFor(b, name));
}
