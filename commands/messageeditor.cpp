/*
 * Runs a typing loop and a command menu in turn over curMsg's text until the message is saved,
 * held or given up. editMessage builds one Typing that refers to that text, so whatever the menu
 * inserts or replaces is there when typing goes on. Text present at the start lies before `start`,
 * where the editing keys and the replacements leave it alone. `start` and `capacity` stay fixed
 * for the whole run.
 */
#include "commands/messageeditor.h"

#include <cctype>
#include <cstdlib>
#include <optional>

#include <fmt/printf.h>

#include "core/board.h"
#include "core/controlchars.h"
#include "core/stringutil.h"
#include "core/textnumbers.h"
#include "formats/messagerecord.h"
#include "msgs/holdfile.h"
#include "term/callersettings.h"
#include "term/input.h"
#include "term/output.h"
#include "text/menu.h"
#include "text/showfile.h"
#include "text/textresource.h"

namespace vlmr {

namespace {

constexpr size_t kStringSize = 64;  // "string" and "replacement": up to 63 characters

constexpr uint8_t ENTRY_ABORT = 170, ENTRY_CONTINUE = 171, ENTRY_HOLD = 172, ENTRY_INSERT = 173, ENTRY_PRINT = 174,
                  ENTRY_REPLACE = 175, ENTRY_SAVE = 176, ENTRY_SAVE_AS_SYSOP = 177;

const KeyRow entryMenu[] = {
    {'a', "Abort", 0, ENTRY_ABORT, nullptr},
    {'c', "Continue", 0, ENTRY_CONTINUE, nullptr},
    {'h', "Hold message", 0, ENTRY_HOLD, nullptr},
    {'i', "Insert paragraph ", 48, ENTRY_INSERT, nullptr},
    {'p', "Print formatted", 0, ENTRY_PRINT, nullptr},
    {'r', "Replace string", 0, ENTRY_REPLACE, nullptr},
    {'s', "Save message", 0, ENTRY_SAVE, nullptr},
    {sysopKey('X'), "Save from Sysop", 0, ENTRY_SAVE_AS_SYSOP, nullptr},
    {},
};

// The cast matters: std::isalnum is undefined for negative values other than EOF, and a char above
// 127 is negative where char is signed.
bool isWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }
bool isSentenceEnd(char c) { return c == '.' || c == '!' || c == ';' || c == '?'; }

// The typing of one editor run: the whole text (curMsg's) and where this run's part of it begins.
struct Typing {
    Board& b;
    std::string& text;
    size_t start;
    size_t capacity;
    bool bellRung = false;

    size_t typed() const { return text.size() - start; }
    // A newline stops the erasing keys, so only the line being typed can be taken back, and
    // nothing from before `start`.
    bool canErase() const { return typed() > 0 && text.back() != '\n'; }
    void erase() {
        text.pop_back();
        eraseChar(b);
    }

    // The screen's line: when a word reaches the right edge, it moves to the next line.
    void wrapWord() {
        size_t lineStart = text.rfind('\n');
        lineStart = lineStart == std::string::npos ? 0 : lineStart + 1;
        size_t blank = text.rfind(' ');
        // A word that fills its screen line (it began at the line's start) is broken where it stands.
        if (blank == std::string::npos || blank < lineStart || blank + 1 < start ||
            text.size() - blank - 1 >= b.call.crtColumn) {
            // A 79-letter word at column 79 gives 79 >= 79 and comes here, as moving it would only
            // fill the next line again; a 5-letter word at that column is moved.
            endLine(b);
            return;
        }
        // Only the screen is rearranged: the text keeps its blank and gets no newline, so the wrap
        // is not stored with the message.
        std::string word = text.substr(blank + 1);
        for (size_t i = 0; i < word.size(); ++i) eraseChar(b);
        endLine(b);
        for (char c : word) {
            echoKey(b, static_cast<uint8_t>(c));
            ++b.call.crtColumn;
        }
    }

    void store(uint8_t c) {
        text.push_back(static_cast<char>(c));
        if (c == LF) {
            echoKey(b, LF);
        } else {
            echoKey(b, c);
            ++b.call.crtColumn;
            // On an 80-column screen the wrap comes when a non-blank brings the column to 79. A
            // blank there does not wrap; the next word's first letter does.
            if (c != ' ' && b.call.crtColumn >= callerScreenWidth(b) - 1) wrapWord();
        }
        // The whole text counts here, not just this run's part, so with a long text to start from
        // the first stored character may already ring.
        if (!bellRung && text.size() > kBellAt) {
            outChar(b, BEL);
            bellRung = true;
        }
    }
};

// `authorAlways` also picks the form of the destination: with it netDest follows as "@name", where
// "&&" becomes this board's own node name; without it netDest is shown as "(on name)" and the
// author only to a logged-in caller.
void showHeaderLine(Board& b, const char* lead, bool authorAlways) {
    const MessageRecord& m = b.call.curMsg;
    b.call.outputState = OUT_NORMAL;
    std::string h = std::string(lead) + "  " + dateTimeString(b);
    if (!m.author.empty() && (authorAlways || b.call.loggedIn)) h += " from " + m.author;
    if (b.call.curRoomNo == MAIL) h += " to " + m.recipient;
    if (authorAlways) {
        if (!m.netDest.empty()) h += "@" + (m.netDest == "&&" ? b.cfg.nodeName : m.netDest);
    } else if (!m.netDest.empty()) {
        h += " (on " + m.netDest + ")";
    }
    putText(b, h);
    endLine(b);
}

// An empty text counts as blank too, since the search then finds nothing.
bool onlyBlanks(const std::string& s) { return s.find_first_not_of(" \n") == std::string::npos; }

// The typing loop: false when the caller aborted.
bool type(Typing& t, bool escapeEnds) {
    Board& b = t.b;
    for (;;) {
        // Tested before each key, so after Continue with a full text the typing ends again at once
        // and the menu returns.
        if (t.typed() >= t.capacity) {
            showText(b, TEXT_TEXT_FULL);
            return true;
        }
        int c = getKey(b, false);
        // The ending Enter is not stored: "hi", Enter, Enter leaves "hi\n". typed() > 0 makes sure
        // the newline before it belongs to this run; otherwise the first Enter after a held text
        // ending in a newline would end the typing.
        if (c == LF && !escapeEnds && !t.text.empty() && t.text.back() == '\n' && t.typed() > 0) return true;
        if (c == ESC) {
            if (escapeEnds) return true;
            if (askYesNo(b, false, "Abort") == 1) return false;
            continue;
        }
        if (c == BS) {
            if (t.canErase()) t.erase();
        } else if (c == CTRL_W) {
            // Blanks and punctuation go first, then the word before them: "say hello, " becomes
            // "say ".
            if (!t.canErase()) continue;
            while (t.typed() > 0 && !isWordChar(t.text.back()) && t.text.back() != '\n') t.erase();
            while (t.typed() > 0 && isWordChar(t.text.back())) t.erase();
        } else if (c == CTRL_U) {
            // The closing marks go first, then everything back to the previous mark or newline:
            // "One. Two." becomes "One."
            if (!t.canErase()) continue;
            while (t.typed() > 0 && isSentenceEnd(t.text.back())) t.erase();
            while (t.typed() > 0 && !isSentenceEnd(t.text.back()) && t.text.back() != '\n') t.erase();
        } else if (isStorableChar(static_cast<uint8_t>(c))) {
            t.store(static_cast<uint8_t>(c));
        }
    }
}

// Puts curMsg into the hold file; false (the caller told why) when it cannot be written.
bool hold(Board& b) {
    HeldMessage held{b.call.heldNetFlag, b.call.curMsg};
    Status s = writeHoldFile(b, held);
    if (!s.ok()) {
        printOut(b, "Sorry, no go on %s\f", b.holdFileName);
        return false;
    }
    // Cleared only once the file is written, so after a failure the menu goes on with the text.
    // This also empties the text the running Typing refers to, while its `start` stays, so the
    // editor must end here, as Held makes it do.
    b.call.curMsg = MessageRecord{};
    b.call.messageHeld = true;
    showText(b, TEXT_HELD);
    return true;
}

// The "Entry cmd: " menu: Save, Nothing (aborted), Held, or nullopt to go on typing.
std::optional<EditResult> entryCommandMenu(Board& b, size_t start, size_t capacity) {
    std::string& text = b.call.curMsg.msgText;
    const std::string hint = fetchText(b, TEXT_ENTRY_HINT);
    for (;;) {
        atLineStart(b);
        int code = menuKey(b, hint.c_str(), "Entry cmd: ", entryMenu);
        switch (code) {
            case ENTRY_ABORT:
                if (askYesNo(b, false, "Confirm") == 1) {
                    // Only the addressing is dropped; the text itself stays in curMsg.
                    b.call.curMsg.recipient.clear();
                    b.call.curMsg.netDest.clear();
                    return EditResult::Nothing;
                }
                break;
            case ENTRY_CONTINUE: endLine(b); return std::nullopt;
            case ENTRY_HOLD:
                if (b.call.messageHeld) {
                    showText(b, TEXT_ALREADY_HOLDING);
                } else if (hold(b)) {
                    return EditResult::Held;
                }
                break;
            case ENTRY_INSERT:
                // The break goes before the first match of the typed words: "Next" turns "end.
                // Next" into "end. \n Next". The match ignores case, and the words come back as
                // typed in the menu.
                if (!b.call.menuArg.empty())
                    replaceFirst(b, text, start, capacity, b.call.menuArg, "\n " + b.call.menuArg);
                break;
            case ENTRY_PRINT:
                endLine(b);
                showHeaderLine(b, "\f", false);
                putText(b, text);
                endLine(b);
                break;
            case ENTRY_REPLACE: {
                std::string pattern, replacement;
                if (editLine(b, "string", pattern, kStringSize, EDIT_ABORT | EDIT_ECHO) == KEY_ABORTED) break;
                // Looked up before the replacement is asked for, so the caller does not type one
                // in vain.
                if (pattern.empty() ||
                    containsIgnoreCase(std::string_view(text).substr(start), pattern) == std::string::npos) {
                    showText(b, TEXT_NOT_FOUND_OR_NO_TILDE);
                    break;
                }
                if (editLine(b, "replacement", replacement, kStringSize, EDIT_ABORT | EDIT_ECHO) == KEY_ABORTED) break;
                replaceFirst(b, text, start, capacity, pattern, replacement);
                break;
            }
            case ENTRY_SAVE: endLine(b); return EditResult::Save;
            case ENTRY_SAVE_AS_SYSOP:
                if (askYesNo(b, false, "Confirm") == 1) {
                    b.call.curMsg.author = "Sysop";
                    endLine(b);
                    return EditResult::Save;
                }
                break;
            default: break;
        }
    }
}

}  // namespace

bool replaceFirst(Board& b, std::string& text, size_t from, size_t capacity, std::string_view pattern,
                  std::string_view replacement) {
    // `at` counts from `from`, not from the start of the text, hence the sum in the replace below.
    size_t at = containsIgnoreCase(std::string_view(text).substr(from), pattern);
    if (pattern.empty() || at == std::string::npos) {
        showText(b, TEXT_NOT_FOUND_OR_NO_TILDE);
        return false;
    }
    // Signed on purpose: should the part already be longer than `capacity`, an unsigned difference
    // would wrap to a huge room.
    const long room = static_cast<long>(capacity) - static_cast<long>(text.size() - from);
    const long grows = std::labs(static_cast<long>(replacement.size()) - static_cast<long>(pattern.size()));
    if (room <= grows) {
        showText(b, TEXT_NO_ROOM_TO_FIT);
        return false;
    }
    text.replace(from + at, pattern.size(), replacement);
    return true;
}

EditResult editMessage(Board& b, bool escapeEnds) {
    Call& call = b.call;
    if (call.curRoomNo == MAIL && !call.consoleMode) call.echoMode = ECHO_MODEM;
    // A destructor does this because the function has several returns. It sets ECHO_BOTH whatever
    // the mode was on entry.
    struct RestoreEcho {
        Call& call;
        ~RestoreEcho() { call.echoMode = ECHO_BOTH; }
    } restore{call};

    if (!callerIsExpert(b)) {
        showFile(b, "entry", FILE_BLURB);
        printOut(b, "\fEnter message (end with %s)", escapeEnds ? "ESC key" : "blank line");
    }
    showHeaderLine(b, "\f", true);
    std::string& text = call.curMsg.msgText;
    // Must come before Typing is built: with a longer text the unsigned kMsgTextMax - text.size()
    // would wrap and lift the limit.
    if (text.size() > kMsgTextMax) text.resize(kMsgTextMax);
    if (!text.empty()) {
        putText(b, text);
        endLine(b);
    }
    Typing t{b, text, text.size(), kMsgTextMax - text.size()};
    for (;;) {
        if (!type(t, escapeEnds)) return EditResult::Nothing;
        std::optional<EditResult> r = entryCommandMenu(b, t.start, t.capacity);
        if (!r) continue;
        // Held is told apart before the test for blanks, because holding has emptied curMsg and
        // would otherwise be reported as Nothing.
        if (*r == EditResult::Held) return EditResult::Held;
        if (*r == EditResult::Nothing || onlyBlanks(call.curMsg.msgText)) return EditResult::Nothing;
        return EditResult::Save;
    }
}

}  // namespace vlmr
