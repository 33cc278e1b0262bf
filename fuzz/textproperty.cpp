#include "fuzz/textproperty.h"

#include <fmt/printf.h>
#include <array>
#include <climits>
#include <string>
#include <string_view>

#include "core/board.h"
#include "core/exit.h"
#include "fuzz/fuzzcheck.h"
#include "text/expandcodes.h"
#include "text/textresource.h"
#include "text/textuses.h"

namespace vlmr {

namespace {

// Numbers the board passes (crash codes, minutes) and the extremes of an int.
constexpr std::array kIntArgs{0, 1, -1, 0x0703, 59, INT_MAX, INT_MIN};

// Strings the board passes: nothing, a user name (19), a line a caller typed (79).
const std::array<std::string, 3>& stringArgs() {
    static const std::array<std::string, 3> args{std::string(), std::string(19, 'N'), std::string(79, 'T')};
    return args;
}

// Text n with `arg` as the formatter gives it when every expansion code counts as one character:
// what the load check answers for. A code's value (a date, a directory, an environment variable) may
// still make the shown text too long, which stops the board with its own code (0703h).
std::string formattedWithCodesAsOneCharacter(const std::string& text, const TextValue& arg) {
    std::string format = maskCodes(text, 'c');
    if (const int* i = std::get_if<int>(&arg)) return fmt::sprintf(format, *i);
    if (const std::string_view* v = std::get_if<std::string_view>(&arg)) return fmt::sprintf(format, *v);
    return fmt::sprintf(format);
}

void formatWith(Board& b, int n, const TextValue& arg) {
    const std::string& text = b.texts[static_cast<size_t>(n)];
    std::string passed = "text " + std::to_string(n) + " \"" + text + "\" passed the load check but ";
    try {
        fuzzCheck(formattedWithCodesAsOneCharacter(text, arg).size() <= kMaxFormattedText,
                  passed + "comes out longer than a shown text may be");
    } catch (const fmt::format_error& e) { fuzzCheck(false, passed + "the formatter refuses it: " + e.what()); }
    try {
        std::string out = formatText(b, n, arg);
        fuzzCheck(out.size() <= kMaxFormattedText, "a formatted text keeps to the limit");
    } catch (const CrashRequest& c) {
        auto* console = static_cast<QuietConsole*>(b.console);
        fuzzCheck(c.code == CRASH_TEXT_TOO_LONG, passed + "stops the board: " + console->said);
    }
}

}  // namespace

bool loadTextFile(Board& b, const std::string& path) {
    try {
        loadTexts(b, path);
    } catch (const CrashRequest& c) {
        fuzzCheck(c.code >= CRASH_TEXT_OPEN && c.code <= CRASH_TEXT_SHORT,
                  "a refused text file stops with a text code");
        fuzzCheck(b.texts.empty(), "a refused text file leaves the texts as they were");
        return false;
    }
    fuzzCheck(b.texts.size() == kTextCount, "a loaded text file has every text");
    return true;
}

void formatOneText(Board& b, int n) {
    TextUse use = textUse(n);
    if (use.systemAuthor || use.arg == TextArg::Plain) {
        (void)fetchText(b, n);
    } else if (use.arg == TextArg::Int) {
        for (int i : kIntArgs) formatWith(b, n, i);
    } else if (use.arg == TextArg::Str) {
        for (const std::string& s : stringArgs()) formatWith(b, n, std::string_view(s));
    } else {
        formatWith(b, n, TextValue{});
    }
}

void formatEveryText(Board& b) {
    for (int n = 0; n < kTextCount; ++n) formatOneText(b, n);
}

}  // namespace vlmr
