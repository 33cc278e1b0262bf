#include "term/input.h"

#include <sys/stat.h>

#include <cctype>

#include "core/board.h"
#include "core/controlchars.h"
#include "core/dates.h"
#include "core/stringutil.h"
#include "term/auditfile.h"
#include "term/callersettings.h"
#include "term/console.h"
#include "term/keywait.h"
#include "term/modem.h"
#include "term/output.h"

namespace vlmr {

namespace {

constexpr size_t kNumberField = 20;

bool isNoEchoKey(uint8_t c) {
    switch (c) {
        case 0:
        case 0x17:
        case 0x15:
        case 0x08:
        case 0x0C:
        case 0x03:
        case 0x13:
        case 0x0F:
        case 0x0E:
        case 0x12:
        case 0x1B: return true;
        default: return false;
    }
}

bool isWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

void showPrompt(Board& b, std::string_view prompt, size_t size, int options) {
    if (prompt.empty()) return;
    Call& call = b.call;
    uint8_t saved = call.outputState;
    call.outputState = OUT_PRIORITY;
    std::string text = "\f";
    if (!std::isupper(static_cast<unsigned char>(prompt[0]))) text += "Enter ";
    text += prompt;
    if ((options & EDIT_ABORT) && !callerIsExpert(b)) text += " (Ctrl-C to abort)";
    // The answer goes on a line of its own only when the longest answer would not fit beside the
    // prompt and its ": " on the caller's line (the form feed in front takes no column).
    long longest = size > 0 ? static_cast<long>(size) - 1 : 0;
    bool ownLine = static_cast<long>(text.size()) - 1 + 2 + longest > callerScreenWidth(b) - 1L;
    text += ownLine ? "\f: " : ": ";
    putText(b, text);
    call.outputState = saved;
}

}  // namespace

uint8_t translateKey(int c) {
    if (c < 0 || c > 0xFF) return 0;
    if ((c >= 0x20 && c <= 0x7E) || (c >= 0x80 && c <= 0xFE)) return static_cast<uint8_t>(c);
    switch (c) {
        case 0x0D: return LF;
        case 0x7F: return BS;
        case 0x03:
        case 0x08:
        case 0x09:
        case 0x0C:
        case 0x0E:
        case 0x0F:
        case 0x10:
        case 0x12:
        case 0x13:
        case 0x15:
        case 0x17:
        case 0x1B: return static_cast<uint8_t>(c);
        default: return 0;
    }
}

void echoKey(Board& b, uint8_t c) {
    Call& call = b.call;
    if (c == LF) {
        endLine(b);
        return;
    }
    switch (call.echoMode) {
        case ECHO_STARS:
            if (call.consoleMode)
                consolePutChar(b, '*');
            else if (call.online)
                modemPutChar(b, '*');
            break;
        case ECHO_MODEM:
            if (call.consoleMode)
                consolePutChar(b, c);
            else if (call.online && c > 0x1F)
                modemPutChar(b, c);
            break;
        case ECHO_BOTH:
            if (call.online && c > 0x1F) modemPutChar(b, c);
            echoToConsole(b, c);
            break;
        default: consolePutChar(b, c); break;
    }
    flushConsole(b);
}

int getKey(Board& b, bool echo) {
    int c = waitForKey(b);
    if (c > 0 && b.call.echoMode != ECHO_STARS) auditKey(b, static_cast<uint8_t>(c));
    uint8_t t = translateKey(c);
    if (isNoEchoKey(t)) return t;
    b.call.lineCount = 0;
    if (echo) echoKey(b, t);
    return t;
}

void eraseChar(Board& b) {
    if (b.call.crtColumn > b.call.leftMargin) --b.call.crtColumn;
    outChar(b, BS);
    outChar(b, ' ');
    outChar(b, BS);
    flushConsole(b);
}

int getLine(Board& b, std::string& buffer, size_t size, bool helpable) {
    Call& call = b.call;
    const size_t room = size > 0 ? size - 1 : 0;
    if (buffer.size() > room) buffer.resize(room);
    for (char c : buffer) {
        echoKey(b, static_cast<uint8_t>(c));
        ++call.crtColumn;
    }
    bool lastWasBackspace = false;
    for (;;) {
        int c = getKey(b, false);
        bool full = buffer.size() >= room;
        if (c == LF) {
            if (full)
                endLine(b);
            else
                echoKey(b, LF);
            return 0;
        }
        if ((c == '?' && helpable) || c == CTRL_R) {
            if (c == '?' && !full) echoKey(b, '?');
            buffer += static_cast<char>(c);
            return 0;
        }
        bool backspace = c == BS;
        if (backspace) {
            if (buffer.empty()) {
                if (lastWasBackspace) return -1;
            } else {
                buffer.pop_back();
                eraseChar(b);
            }
        } else if (c == CTRL_C) {
            putLine(b, "^C");
            return -2;
        } else if (c == CTRL_U) {
            while (!buffer.empty()) {
                buffer.pop_back();
                eraseChar(b);
            }
        } else if (c == CTRL_W) {
            while (!buffer.empty() && !isWordChar(buffer.back())) {
                buffer.pop_back();
                eraseChar(b);
            }
            while (!buffer.empty() && isWordChar(buffer.back())) {
                buffer.pop_back();
                eraseChar(b);
            }
        } else if (c >= 0x20 && c <= 0x7E && !full) {
            buffer += static_cast<char>(c);
            echoKey(b, static_cast<uint8_t>(c));
            ++call.crtColumn;
        }
        lastWasBackspace = backspace;
    }
}

int editLine(Board& b, std::string_view prompt, std::string& buffer, size_t size, int options) {
    Call& call = b.call;
    if (!(options & EDIT_KEEP)) buffer.clear();
    EchoModeGuard echo(call, (options & EDIT_ECHO) ? call.echoMode : ECHO_STARS);

    for (;;) {
        showPrompt(b, prompt, size, options);
        int r;
        while ((r = getLine(b, buffer, size, (options & EDIT_KEEP) != 0)) < 0) {
            if (r == -2 && (options & EDIT_ABORT)) return KEY_ABORTED;
        }
        size_t cut = buffer.find(static_cast<char>(CTRL_R));
        if (cut == std::string::npos) return 0;
        buffer.resize(cut);  // shown again with the prompt
    }
}

int askString(Board& b, std::string_view prompt, std::string& buffer, size_t size, bool echo) {
    if (editLine(b, prompt, buffer, size, EDIT_ABORT | (echo ? EDIT_ECHO : 0)) == KEY_ABORTED) return KEY_ABORTED;
    buffer = normalizeSpaces(buffer);
    return 1;
}

long askNumber(Board& b, std::string_view prompt, long min, long max, std::optional<long> usual) {
    for (;;) {
        std::string answer;
        if (editLine(b, prompt, answer, kNumberField, EDIT_ABORT | EDIT_ECHO) == KEY_ABORTED) return KEY_ABORTED;
        if (answer.empty()) return usual.value_or(KEY_ABORTED);
        bool digits = true;
        for (char c : answer) digits = digits && c >= '0' && c <= '9';
        if (!digits) {
            putLine(b, "Digits only.");
            continue;
        }
        unsigned long long value = std::stoull(answer);  // at most 19 digits: always fits
        if (value < static_cast<unsigned long long>(std::max(min, 0L))) {
            printOutLine(b, "Must be at least %d.", min);
        } else if (max < 0 || value > static_cast<unsigned long long>(max)) {
            printOutLine(b, "Must be no more than %d.", max);
        } else {
            return static_cast<long>(value);
        }
    }
}

int askYesNoText(Board& b, bool allowQuit, std::string_view question) {
    Call& call = b.call;
    uint8_t saved = call.outputState;
    call.outputState = OUT_PRIORITY;
    putText(b, "\f");
    putText(b, question);
    putText(b, allowQuit ? "? (Y/N/Quit): " : "? (Y/N): ");
    call.outputState = saved;
    for (;;) {
        int c = std::toupper(getKey(b, false));
        if (c == 'Y') {
            putLine(b, "Yes");
            return 1;
        }
        if (c == 'N') {
            putLine(b, "No");
            return 0;
        }
        if (c == 'Q' && allowQuit) {
            putLine(b, "Quit");
            return -1;
        }
    }
}

int getDirectory(Board& b, std::string_view prompt, std::string& buffer, size_t size) {
    for (;;) {
        if (editLine(b, prompt, buffer, size, EDIT_ABORT | EDIT_ECHO) == KEY_ABORTED) return KEY_ABORTED;
        if (buffer.empty()) return 0;
        struct stat st;
        if (stat(buffer.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return 1;
        printOutLine(b, "%s does not exist", buffer);
        if (askYesNo(b, false, "Create it") == 1) {
            if (mkdir(buffer.c_str(), 0755) == 0) return 1;
            putLine(b, "ERROR CREATING");
        }
    }
}

std::string formatNumber(uint32_t value) {
    std::string digits = std::to_string(value);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

std::string dateTimeString(Board& b) { return dateTimeText(b.clock.now()); }

}  // namespace vlmr
