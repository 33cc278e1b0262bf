#include "term/output.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

#include "core/board.h"
#include "core/bytescan.h"
#include "core/controlchars.h"
#include "core/textnumbers.h"
#include "core/timer.h"
#include "term/auditfile.h"
#include "term/callersettings.h"
#include "term/carrier.h"
#include "term/console.h"
#include "term/input.h"
#include "term/keywait.h"
#include "term/modem.h"

namespace vlmr {

namespace {

constexpr size_t kMaxWord = 255;
// putText looks for output keys after the first word, after each run of words that fit the line (sent
// together), after every this many words sent one by one, and after the last: a key acts within a
// line, and a long text does not ask the line about keys for every word.
constexpr size_t kWordsPerKeyLook = 8;

bool sending(const Call& c) { return c.outputState == OUT_NORMAL || c.outputState == OUT_PRIORITY; }

// The column after `ch` is shown at `col`.
int advance(const Board& b, int col, uint8_t ch) {
    switch (ch) {
        case BS: return col > b.call.leftMargin ? col - 1 : col;
        case TAB: return (col / 8 + 1) * 8;
        case FF:
        case CR: return b.call.leftMargin;
        default: return col + 1;
    }
}

void putString(Board& b, std::string_view s) {
    for (char c : s) outChar(b, static_cast<uint8_t>(c));
}

// A line end that starts a paragraph: indented by the first-line margin.
void paragraphBreak(Board& b) {
    uint8_t saved = b.call.leftMargin;
    b.call.leftMargin = b.call.firstMargin;
    endLine(b);
    b.call.leftMargin = saved;
}

void emit(Board& b, uint8_t ch) {
    if (b.call.printFile) {
        b.call.lastChar = ch;
        char c = static_cast<char>(ch);
        b.call.printFile.write(std::string_view(&c, 1));
    } else {
        outChar(b, ch);
    }
}

constexpr size_t kNoneBlanked = SIZE_MAX;

// Characters of one word on their way out together: one hand-over to the console copy and the line.
struct OutRun {
    uint8_t buf[64];
    size_t n = 0;
    size_t firstBlanked = kNoneBlanked;  // where the first character that goes out as a blank is
};

// outChar for a run of characters already translated, after lastChar: the same sinks, taken once.
void sendChars(Board& b, std::string_view s) {
    Call& call = b.call;
    if (!sending(call)) return;
    echoToConsole(b, s);
    if (call.echoMode == ECHO_CONSOLE) return;
    if (call.inTransfer) {
        for (char c : s) callHook(b.hooks.transferPutChar, b, static_cast<uint8_t>(c));
    } else if (call.online) {
        modemPutChars(b, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(s.data()), s.size()));
    }
}

// outChar for each character of `text`, the stored line feeds and 0xFF of which, none before
// `firstBlanked`, go out as blanks.
void outText(Board& b, std::string_view text, size_t firstBlanked) {
    b.call.lastChar = static_cast<uint8_t>(text.back());
    if (firstBlanked >= text.size()) {
        sendChars(b, text);
        return;
    }
    char buf[256];
    while (!text.empty()) {
        size_t n = std::min(text.size(), sizeof buf);
        std::memcpy(buf, text.data(), n);
        text.remove_prefix(n);
        for (size_t i = std::min(firstBlanked, n); i < n; ++i)
            if (buf[i] == static_cast<char>(LF) || buf[i] == static_cast<char>(0xFF)) buf[i] = ' ';
        firstBlanked -= std::min(firstBlanked, n);
        sendChars(b, std::string_view(buf, n));
    }
}

void outChars(Board& b, OutRun& run) {
    if (run.n == 0) return;
    std::string_view s(reinterpret_cast<const char*>(run.buf), run.n);
    size_t firstBlanked = run.firstBlanked;
    run.n = 0;
    run.firstBlanked = kNoneBlanked;
    outText(b, s, firstBlanked);
}

// After a stored line feed, a blank or a control character other than backspace starts a paragraph.
constexpr bool startsParagraph(uint8_t ch) { return ch == ' ' || (ch < 0x20 && ch != BS); }

// The end of the word of putText that starts at `pos`: a form feed or carriage return alone, else up to
// kMaxWord characters up to the next blank, form feed or carriage return, with the blanks after them.
size_t wordEnd(std::string_view s, size_t pos) {
    if (s[pos] == '\f' || s[pos] == '\r') return pos + 1;
    size_t end = pos;
    while (end < s.size() && end - pos < kMaxWord && s[end] != ' ' && s[end] != '\f' && s[end] != '\r') ++end;
    while (end < s.size() && s[end] == ' ') ++end;
    return end;
}

// The characters plainRun stops at: those that move the column other than by one (backspace, tab, form
// feed, carriage return) and those that go out as blanks (a stored line feed, 0xFF).
constexpr std::array<bool, 256> kRunStops = [] {
    std::array<bool, 256> stops{};
    for (uint8_t c : {BS, TAB, FF, CR, LF, uint8_t{0xFF}}) stops[c] = true;
    return stops;
}();

// Whole words from `pos` that putWord would show as they stand, one after the other on the current line.
struct PlainRun {
    size_t end = 0;                      // of the last word taken (`pos` when none is)
    size_t firstBlanked = kNoneBlanked;  // of the characters in it that go out as blanks, from `pos`
};

// The words from `pos` (only the first when `oneWord`) that end before the last column and hold no
// character that moves the column other than by one or that starts a paragraph: for them putWord only
// adds their length to the column and hands their characters on, which a run does for all at once.
PlainRun plainRun(const Board& b, std::string_view s, size_t pos, bool oneWord) {
    PlainRun run{pos};
    const int room = callerScreenWidth(b) - 1 - b.call.crtColumn;  // a word must end within room - 1
    if (room <= 1 || (b.call.lastChar == LF && startsParagraph(static_cast<uint8_t>(s[pos])))) return run;
    size_t limit = std::min(s.size(), pos + static_cast<size_t>(room - 1));
    if (oneWord) {
        size_t end = wordEnd(s, pos);
        if (end > limit) return run;
        limit = end;
    }
    size_t i = pos;
    while (i < limit) {
        // Eight characters at a time while none of them is a stop (all stops are below 14 or 0xFF).
        if (i + 8 <= limit && !anyByteBelow(eachBytePlusOne(wordAt(s, i)), 15)) {
            i += 8;
            continue;
        }
        auto ch = static_cast<uint8_t>(s[i]);
        if (kRunStops[ch]) {
            if (ch == BS || ch == TAB || ch == FF || ch == CR) break;
            if (ch == LF && i + 1 < s.size() && startsParagraph(static_cast<uint8_t>(s[i + 1]))) break;
            run.firstBlanked = std::min(run.firstBlanked, i - pos);
        }
        ++i;
    }
    // The run ends with the word in hand when that ends where the look stopped: at the end of the text,
    // before a form feed or carriage return, or before the next word; else with the word before.
    size_t end = i;
    auto wordEndsAt = [&](size_t at) {
        return at == s.size() || s[at] == '\f' || s[at] == '\r' || (at > pos && s[at - 1] == ' ' && s[at] != ' ');
    };
    if (!(oneWord && i == limit) && !wordEndsAt(end)) {
        while (end > pos && !(s[end - 1] == ' ' && s[end] != ' ')) --end;
    }
    run.end = end;
    return run;
}

// True when putWord would end the line before `word` and then show each of its characters in a column
// of its own.
bool wrapsAsItStands(const Board& b, std::string_view word) {
    const int width = callerScreenWidth(b) - 1;
    if (b.call.crtColumn == b.call.leftMargin || b.call.crtColumn + static_cast<int>(word.size()) < width) return false;
    for (char c : word)
        if (c == '\b' || c == '\t' || c == '\f' || c == '\r') return false;
    return true;
}

void pagePause(Board& b) {
    Call& call = b.call;
    const bool expert = callerIsExpert(b);
    const std::string& prompt = call.outputState == OUT_PRIORITY
                                    ? (expert ? b.cfg.morePromptPriorityExpert : b.cfg.morePromptPriority)
                                    : (expert ? b.cfg.morePromptExpert : b.cfg.morePrompt);
    if (prompt.empty())
        outChar(b, BEL);
    else
        putString(b, prompt);
    // Only a key typed at the pause answers it: keys typed ahead during the output wait for the next
    // prompt.
    int key = waitForNewKey(b);
    if (key > 0 && call.echoMode != ECHO_STARS) auditKey(b, static_cast<uint8_t>(key));
    handleOutputKey(b, key);

    uint8_t state = call.outputState;
    call.outputState = OUT_PRIORITY;
    if (!prompt.empty()) {
        outChar(b, CR);
        if (callerIsAnsi(b)) {
            putString(b, "\x1b[K");
        } else if (prompt.size() > call.leftMargin) {
            putString(b, std::string(prompt.size(), ' '));
            outChar(b, CR);
        }
    }
    call.outputState = state;
    if (key == CR)
        --call.lineCount;  // Enter shows one more line
    else
        call.lineCount = 0;
}

bool isStopOrSkipKey(int raw) {
    uint8_t key = translateKey(raw & kTypedKeyMask);
    if (key >= 'a' && key <= 'z') key = static_cast<uint8_t>(key - ('a' - 'A'));
    return key == CTRL_N || key == 'J' || key == CTRL_O || key == 'N' || key == CTRL_C || key == 'S';
}

// Stop, next and jump keys typed while output could not be interrupted are kept for the line they
// were typed on and the next: there they are a caller's answer typed while its prompt is still being
// shown ("Secret" typed before "Password: " has gone out). At their second line end the output has
// moved on, and they must neither answer a later prompt (S would run a command, control-C abort it)
// nor act on later output. Keys the board has begun to take as answers stay whole.
void ageTypedOutputKeys(Board& b) {
    auto& keys = b.term.typeAhead;
    if (keys.empty() || b.term.typeAheadWhole) return;
    std::erase_if(keys, [](int k) { return isStopOrSkipKey(k) && k >= kTypedKeyLineEnd; });
    for (int& k : keys)
        if (isStopOrSkipKey(k)) k += kTypedKeyLineEnd;
}

}  // namespace

void outChar(Board& b, uint8_t c) {
    Call& call = b.call;
    call.lastChar = c;
    if (!sending(call)) return;
    if (c == LF || c == 0xFF) c = ' ';
    echoToConsole(b, c);
    if (call.echoMode == ECHO_CONSOLE) return;
    if (call.inTransfer)
        callHook(b.hooks.transferPutChar, b, c);
    else if (call.online)
        modemPutChar(b, c);
}

void endLine(Board& b) {
    Call& call = b.call;
    ageTypedOutputKeys(b);
    call.crtColumn = call.leftMargin;
    if (call.printFile) {
        call.printFile.write("\n");  // a text file of this system: the message texts' own line end
        call.printFile.write(std::string(call.leftMargin, ' '));
        return;
    }
    if (!sending(call)) return;

    echoToConsole(b, LF);
    if (call.online && call.echoMode != ECHO_CONSOLE) {
        if (!call.inTransfer) {
            // carriage return, the caller's nulls, his line feed: handed to the line together
            std::array<uint8_t, 2 + 255> end{};
            size_t n = 0;
            end[n++] = CR;
            for (int i = 0; i < callerNulls(b) && n < end.size() - 1; ++i) end[n++] = 0;
            if (callerWantsLinefeeds(b)) end[n++] = LF;
            modemPutChars(b, std::span<const uint8_t>(end.data(), n));
        } else {
            callHook(b.hooks.transferPutChar, b, CR);
            if (callerWantsLinefeeds(b)) callHook(b.hooks.transferPutChar, b, LF);
        }
    }

    if (callerScreenHeight(b) != 0 && !call.inTransfer) {
        ++call.lineCount;
        if (call.lineCount == callerScreenHeight(b)) pagePause(b);
    }
    call.lastChar = ' ';

    if (call.leftMargin != 0) {
        if (callerIsAnsi(b) && call.leftMargin > 5)
            putString(b, fmt::format("\x1b[{}`", call.leftMargin));
        else
            putString(b, std::string(call.leftMargin, ' '));
    }
    flushConsoleUnlessHeld(b);
}

void atLineStart(Board& b) {
    if (b.call.crtColumn != b.call.leftMargin) endLine(b);
}

void putWord(Board& b, std::string_view word) {
    Call& call = b.call;
    const int width = callerScreenWidth(b) - 1;

    int predicted = call.crtColumn;
    for (char c : word) predicted = advance(b, predicted, static_cast<uint8_t>(c));
    // A word too long for any line is broken below; at the start of a line it needs no line end first.
    if (predicted >= width && call.crtColumn != call.leftMargin) endLine(b);

    OutRun run;
    for (char cc : word) {
        uint8_t ch = static_cast<uint8_t>(cc);
        if (ch == FF) {
            outChars(b, run);
            paragraphBreak(b);
            continue;
        }
        if (call.lastChar == LF && startsParagraph(ch)) {
            outChars(b, run);
            if (call.outputState == OUT_JUMP) call.outputState = OUT_NORMAL;
            paragraphBreak(b);
            if (ch == LF) continue;
        }
        int next = advance(b, call.crtColumn, ch);
        if (next > call.crtColumn && call.crtColumn >= width) {
            outChars(b, run);
            endLine(b);               // the word breaks here
            if (ch == ' ') continue;  // a blank at the break is the line end itself
            next = advance(b, call.crtColumn, ch);
        }
        call.crtColumn = static_cast<uint8_t>(std::min(next, 255));
        if (call.printFile) {
            emit(b, ch);
        } else {
            call.lastChar = ch;  // as outChar records it, for the paragraph test of the next character
            if ((ch == LF || ch == 0xFF) && run.firstBlanked == kNoneBlanked) run.firstBlanked = run.n;
            run.buf[run.n++] = ch;
            if (run.n == sizeof run.buf) outChars(b, run);
        }
    }
    outChars(b, run);
}

size_t putWordsThatFit(Board& b, std::string_view s) {
    Call& call = b.call;
    if (s.empty() || call.printFile || !sending(call)) return 0;
    PlainRun run = plainRun(b, s, 0, false);
    if (run.end == 0) return 0;
    outText(b, s.substr(0, run.end), run.firstBlanked);
    call.crtColumn = static_cast<uint8_t>(call.crtColumn + run.end);
    return run.end;
}

namespace {

// putText; `first` when the text does not follow one that has just ended with a key look.
void putTextAfter(Board& b, std::string_view s, bool first) {
    Call& call = b.call;
    size_t pos = 0, slowWords = 0;
    while (pos < s.size() &&
           (call.outputState == OUT_NORMAL || call.outputState == OUT_JUMP || call.outputState == OUT_PRIORITY)) {
        // Words that fit the line go out together, the others one by one through putWord.
        PlainRun run;
        if (!call.printFile && sending(call)) run = plainRun(b, s, pos, first);
        bool look = first;
        if (run.end > pos) {
            outText(b, s.substr(pos, run.end - pos), run.firstBlanked);
            call.crtColumn = static_cast<uint8_t>(call.crtColumn + (run.end - pos));
            pos = run.end;
            look = true;
        } else {
            size_t end = wordEnd(s, pos);
            std::string_view word = s.substr(pos, end - pos);
            // A word that does not fit ends the line first, as putWord would; one whose characters each
            // take a column then goes out with the next run, unless the line end changed the output.
            if (!first && !call.printFile && sending(call) && wrapsAsItStands(b, word)) {
                endLine(b);
                if (!call.printFile && sending(call)) continue;
            }
            putWord(b, word);
            pos = end;
            look = look || ++slowWords % kWordsPerKeyLook == 0;
        }
        first = false;
        if ((look || pos >= s.size()) && checkForInterrupt(b)) break;
    }
    flushConsoleUnlessHeld(b);
}

}  // namespace

void putText(Board& b, std::string_view s) { putTextAfter(b, s, true); }

void putMoreText(Board& b, std::string_view s) { putTextAfter(b, s, false); }

void putLine(Board& b, std::string_view s) {
    putText(b, s);
    endLine(b);
}

namespace {

// Keys typed ahead are kept up to this many.

// The keys that act on running output: pause always, next, jump and stop unless it is uninterruptible.
bool isOutputKey(uint8_t key, bool priority) {
    if (key >= 'a' && key <= 'z') key = static_cast<uint8_t>(key - ('a' - 'A'));
    if (key == CTRL_S || key == 'P') return true;
    if (priority) return false;
    return key == CTRL_N || key == 'J' || key == CTRL_O || key == 'N' || key == CTRL_C || key == 'S';
}

// The key read at a pause: a new one, never one typed ahead.
int pauseKey(Board& b) {
    int raw = waitForNewKey(b);
    if (raw > 0 && b.call.echoMode != ECHO_STARS) auditKey(b, static_cast<uint8_t>(raw));
    return translateKey(raw);
}

}  // namespace

bool checkForInterrupt(Board& b) {
    Call& call = b.call;
    bool abandon = false;
    // Every waiting key is read: an output key acts on the output, any other is the start of the
    // caller's next answer and is kept, in order, for the next key wait (the keys that would stop or
    // skip, typed while output cannot be interrupted, only for a line or so: ageTypedOutputKeys). Past
    // the limit the caller is typing faster than any answer needs, and the rest is dropped.
    // One look at the line tells of a key and of carrier; carrier that seems gone, or that may have gone
    // while a key was handled, is looked at again (with the modem's settle time).
    bool carrier = true;
    while (!abandon && ((call.online && modemCharWaiting(b, carrier)) || (call.consoleMode && localKeyWaiting(b)))) {
        int raw = waitForNewKey(b);
        if (raw <= 0) continue;  // a hot key, already handled
        uint8_t key = translateKey(raw);
        if (isOutputKey(key, call.outputState == OUT_PRIORITY)) {
            if (call.echoMode != ECHO_STARS) auditKey(b, static_cast<uint8_t>(raw));
            abandon = handleOutputKey(b, key);
        } else if (key != 0 && b.term.typeAhead.size() < kTypeAheadLimit) {
            b.term.typeAhead.push_back(raw);  // a key the input routines would drop anyway is not kept
        }
    }
    if (call.online && (abandon || !carrier) && !haveCarrier(b)) carrierLost(b);
    return abandon;
}

bool handleOutputKey(Board& b, int c) {
    Call& call = b.call;
    if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
    const bool priority = call.outputState == OUT_PRIORITY;
    if (c == CTRL_S || c == 'P') {
        int k = pauseKey(b);
        if (k >= 'a' && k <= 'z') k -= 'a' - 'A';
        call.lineCount = 0;
        if (k == 'D' && (callerIsAide(b) || call.isRoomAideHere)) call.deleteRequest = true;
        if (k != 'S' && k != CTRL_C) return false;
        c = CTRL_C;
    }
    if (priority) return false;  // prompts, banners and help cannot be skipped
    switch (c) {
        case CTRL_N:
        case 'J': call.outputState = OUT_JUMP; return false;
        case CTRL_O:
        case 'N': call.outputState = OUT_NEXT; return true;
        case CTRL_C:
        case 'S': call.outputState = OUT_STOP; return true;
        default: return false;
    }
}

void showTimeLeft(Board& b, bool always) {
    Call& call = b.call;
    // Without a limit no timer runs: there is no time left to show and none to run out.
    if (call.callLimit == 0) return;
    uint32_t seconds = secondsLeft(b.clock, call.callTimer);
    if (seconds == 0) {
        callHook(b.hooks.showText, b, TEXT_TIME_USED_UP);
        callHook(b.hooks.writeCallLog, b, LogKind::Exceeded, std::string());
        callHook(b.hooks.logout, b, LogoutMode::Quiet);
        // The hang-up lets the line send what it holds first: the caller reads why the call ends.
        // (Only the reset after the call would otherwise drop the line, and with it that text.)
        if (b.call.consoleMode)
            leaveConsoleMode(b);
        else
            hangUp(b);
        carrierLost(b);
    }
    if (seconds < 300 || callerShowsTime(b) || always) {
        std::string warning =
            seconds < 300 && b.hooks.fetchText ? b.hooks.fetchText(b, TEXT_TIME_LEFT_WARNING) : std::string();
        printOut(b, "Time left: %d:%02d%s", seconds / 60, seconds % 60, warning);
        endLine(b);
    }
}

void roomPrompt(Board& b) {
    Call& call = b.call;
    ConsoleHold hold(b);  // the prompt's lines go to the console in one write
    const bool savedSnoop = call.snoopOff;
    call.snoopOff = false;  // the console always sees the prompt
    call.outputState = OUT_PRIORITY;
    endLine(b);
    if (call.consoleMode && call.online) printOutLine(b, "User on MODEM");
    if (call.loggedIn) printOutLine(b, "(%s)", call.curUser.userName);
    if (callerIsSysop(b) && (call.roombuf.flags & ROOM_DIRECTORY)) printOut(b, "{%s}", call.roombuf.dirPath);
    if (call.callLimit != 0) showTimeLeft(b, false);
    callHook(b.hooks.checkRoomBuffer, b);
    if (!callerIsExpert(b))
        callHook(b.hooks.showText, b, call.loggedIn ? TEXT_ROOM_HINT : TEXT_ROOM_HINT_NOT_LOGGED_IN);
    printOut(b, "%s> ", call.roombuf.name);
    call.outputState = OUT_NORMAL;
    call.snoopOff = savedSnoop;
}

}  // namespace vlmr
