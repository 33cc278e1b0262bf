#include "text/menu.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/board.h"
#include "core/stringutil.h"
#include "core/textnumbers.h"
#include "term/callersettings.h"
#include "term/console.h"
#include "term/input.h"
#include "term/keywait.h"
#include "term/modem.h"
#include "term/output.h"
#include "text/menuhints.h"
#include "text/menurules.h"
#include "text/showfile.h"
#include "text/textresource.h"

namespace vlmr {

namespace {

constexpr int KEY_BACKSPACE = 0x08;
constexpr int KEY_CONTROL_C = 0x03;
constexpr int KEY_CONTROL_U = 0x15;

struct Level {
    const KeyRow* table;
    const char* label;
};

bool isFloorNameCode(int code) { return code == 133 || code == 135 || code == 137 || code == 138; }

// Keys typed ahead are kept up to this many, as during output.

// Keys the caller typed before the prompt is shown are the start of his answer. They are kept, in
// order, before the prompt goes out: shown with them still on the line, a P or control-S among them
// would be taken for the pause key and the keys after it for the end of the pause.
void keepKeysTypedAhead(Board& b) {
    Call& call = b.call;
    while (b.term.typeAhead.size() < kTypeAheadLimit &&
           ((call.online && modemCharWaiting(b)) || (call.consoleMode && localKeyWaiting(b)))) {
        int raw = waitForNewKey(b);
        if (raw > 0 && translateKey(raw) != 0) {
            b.term.typeAhead.push_back(raw);
            b.term.typeAheadWhole = true;  // typed before the prompt: one sequence, kept whole
        }
    }
}

// The echo of a key: a label, or a short hint in an argument. Keys typed after it are the caller's
// next choices, never output keys (an S, N or P there is a row's key or a letter of the argument),
// so it is shown word by word without looking at the keys waiting.
void echoText(Board& b, std::string_view text) {
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find(' ', pos);
        end = end == std::string_view::npos ? text.size() : text.find_first_not_of(' ', end);
        if (end == std::string_view::npos) end = text.size();
        putWord(b, text.substr(pos, end - pos));
        pos = end;
    }
}

void eraseText(Board& b, size_t length) {
    for (; length > 0; --length) eraseChar(b);
}

void eraseLabel(Board& b, const char* label) { eraseText(b, strlen(label)); }

// The callers who get the menu's hint line are told what the menu waits for after a label.
bool guided(const Board& b, const char* hint) { return !(b.call.curUser.userFlags & USER_EXPERT) && (!hint || *hint); }

// A hint is shown only where it ends on the caller's line: rubbed out, it must not leave one behind.
bool fitsOnLine(const Board& b, const std::string& hint) {
    return b.call.crtColumn + static_cast<int>(hint.size()) < callerScreenWidth(b) - 1;
}

// A key already typed needs no hint: the caller knows his way.
bool keyWaiting(Board& b) {
    return !b.term.typeAhead.empty() || (b.call.online && modemCharWaiting(b)) ||
           (b.call.consoleMode && localKeyWaiting(b));
}

void rePrompt(Board& b, const char* hint, const char* prompt, const std::vector<Level>& stack) {
    showPrompt(b, hint, prompt);
    for (const Level& l : stack) echoText(b, l.label);
}

}  // namespace

void showPrompt(Board& b, const char* hint, const char* prompt) {
    keepKeysTypedAhead(b);
    b.call.outputState = OUT_PRIORITY;
    if (prompt) atLineStart(b);
    if (!(b.call.curUser.userFlags & USER_EXPERT)) {
        if (!hint)
            showText(b, TEXT_MENU_HINT);
        else if (*hint)
            putLine(b, hint);  // a hint is shown as it stands, never formatted
    }
    if (prompt)
        putText(b, prompt);
    else
        roomPrompt(b);
    b.call.outputState = OUT_NORMAL;
}

int menuKey(Board& b, const char* hint, const char* prompt, const KeyRow* table) {
    std::vector<Level> stack;
    const KeyRow* cur = table;
    b.call.menuDepth = 0;
    b.call.menuArg.clear();  // the argument of the row chosen last: none until a row with one is chosen
    showPrompt(b, hint, prompt);
    auto popAll = [&] {
        while (!stack.empty()) {
            eraseLabel(b, stack.back().label);
            stack.pop_back();
        }
        cur = table;
        b.call.menuDepth = 0;
    };
    size_t keysHintShown = 0;  // the sub-menu's keys shown after its label, rubbed out at the next key
    for (;;) {
        int c = getKey(b, false);
        b.call.outputState = OUT_NORMAL;
        eraseText(b, keysHintShown);
        keysHintShown = 0;
        if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
        if (c == 0) continue;
        if (c == KEY_BACKSPACE) {
            if (!stack.empty()) {
                eraseLabel(b, stack.back().label);
                cur = stack.back().table;
                stack.pop_back();
                b.call.menuDepth = static_cast<uint16_t>(stack.size());
            }
            continue;
        }
        if (c == KEY_CONTROL_C || c == KEY_CONTROL_U) popAll();
        if (c == '?') {
            putText(b, "?\f");
            listMenu(b, cur);
            rePrompt(b, hint, prompt, stack);
            continue;
        }
        if (c == KEY_REDISPLAY) {
            rePrompt(b, hint, prompt, stack);
            continue;
        }
        const KeyRow* row = findMenuRow(b, cur, c);
        if (!row) continue;

        if (row->key == KEY_CONTROL_L) {
            if (controlLAllowed(b)) return row->code;
            echoText(b, "?\b");
            continue;
        }
        if (row->subMenu) {
            echoText(b, row->label);
            stack.push_back({cur, row->label});
            b.call.menuDepth = static_cast<uint16_t>(stack.size());
            cur = row->subMenu;
            if (guided(b, hint) && !keyWaiting(b)) {
                std::string keys = subMenuKeysHint(b, cur);
                if (fitsOnLine(b, keys)) {
                    echoText(b, keys);
                    keysHintShown = keys.size();
                }
            }
            continue;
        }
        if (row->argSize == 0) {
            echoText(b, row->label);
            return row->code;
        }

        std::string& arg = b.call.menuArg;
        arg.clear();
        echoText(b, row->label);
        std::string argPrompt = guided(b, hint) ? argumentPrompt(row->code) : std::string();
        if (!fitsOnLine(b, argPrompt)) argPrompt.clear();
        echoText(b, argPrompt);
        bool helpable = argumentHelpable(row->code);
        for (;;) {
            // A key typed after control-C is the first key at the top menu, not a stop key for "^C".
            b.call.outputState = OUT_PRIORITY;
            int r;
            {
                EchoModeGuard echo(b.call, row->secretArg ? ECHO_STARS : b.call.echoMode);
                r = getLine(b, arg, row->argSize, helpable);
            }
            b.call.outputState = OUT_NORMAL;
            if (r < 0) arg.clear();  // an argument given up is no answer
            if (r == -2) {
                showPrompt(b, hint, prompt);
                stack.clear();
                cur = table;
                b.call.menuDepth = 0;
                break;
            }
            if (r == -1) {
                eraseText(b, argPrompt.size());
                eraseLabel(b, row->label);
                break;
            }
            bool help = helpable && !arg.empty() && arg.back() == '?';
            bool redisplay = !arg.empty() && arg.back() == KEY_REDISPLAY;
            if (!help && !redisplay) return row->code;
            arg = normalizeSpaces(std::string_view(arg).substr(0, arg.size() - 1));
            if (help) argumentHelp(b, row->code);
            rePrompt(b, hint, prompt, stack);
            echoText(b, row->label);
            echoText(b, argPrompt);
        }
    }
}

void listMenu(Board& b, const KeyRow* table) {
    for (const KeyRow* row = table; row && row->key != 0 && b.call.outputState == OUT_NORMAL; ++row) {
        if (!row->label || !*row->label) continue;
        if (row->key == '.' || row->key == ' ') {
            printOutLine(b, "'%c' Extended commands", static_cast<char>(row->key));
            continue;
        }
        if (!menuRowListed(b, *row)) continue;
        if (row->key == '!') {
            putLine(b, "'!' Floor commands");
            continue;
        }
        int key = row->key & 0x7F;
        if (key >= 'a' && key <= 'z') key -= 'a' - 'A';
        printOutLine(b, "'%c' %s", static_cast<char>(key), row->label);
    }
    b.call.outputState = OUT_NORMAL;
}

bool argumentHelpable(int code) {
    return code == 95 || isFileNameArgument(code) || code == 5 || code == 173 || code == 236 || code == 244 ||
           isFloorNameCode(code) || code == 7 || code == 3 || code == 12 || code == 9;
}

void argumentHelp(Board& b, int code) {
    const std::string& typed = b.call.menuArg;
    if (code == 95)
        echoText(b, "enter number of messages");
    else if (isFileNameArgument(code))
        echoText(b, "enter filename");
    else if (code == 5) {
        endLine(b);
        listHelpTopics(b, typed);
    } else if (code == 173)
        echoText(b, "enter text for paragraph placement");
    else if (code == 236)
        echoText(b, "\benter new name");
    else if (code == 244)
        echoText(b, "\benter new pw");
    else if (isFloorNameCode(code)) {
        endLine(b);
        callHook(b.hooks.listFloorNames, b);
    } else if (code == 7)
        echoText(b, "\benter string to match");
    else if (code == 3 || code == 12) {
        endLine(b);
        callHook(b.hooks.listMatchingRooms, b, typed);
    } else if (code == 9)
        echoText(b, "\benter login name");
}

}  // namespace vlmr
