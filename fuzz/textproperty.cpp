#include "fuzz/textproperty.h"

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

namespace {

// Numbers the board passes (crash codes, minutes) and the extremes of an int.
constexpr std::array kIntArgs{0, 1, -1, 0x0703, 59, INT_MAX, INT_MIN};
// The longest an int comes out without padding: "-2147483648", or a negative one in octal with its
// prefix ("037777777777"), or in hex with "0x".
constexpr size_t kLongestInt = 13;

// Strings the board passes: nothing, a user name (19), a line a caller typed (79).
const std::array<std::string, 3>& stringArgs() {
    static const std::array<std::string, 3> args{std::string(), std::string(19, 'N'), std::string(79, 'T')};
    return args;
}

void formatWith(Board& b, int n, const TextValue& arg, size_t argLength) {
    // Without padding a conversion gives at most its argument: this is the most the text may come to.
    size_t unpadded = expandCodesForFormat(b, b.texts[static_cast<size_t>(n)]).size() + argLength;
    try {
        std::string out = formatText(b, n, arg);
        fuzzCheck(out.size() <= kMaxFormattedText, "a formatted text keeps to the limit");
    } catch (const CrashRequest& c) {
        auto* console = static_cast<QuietConsole*>(b.console);
        std::string why = "text " + std::to_string(n) + " \"" + b.texts[static_cast<size_t>(n)] +
                          "\" passed the load check but stops the board: " + console->said;
        fuzzCheck(c.code == CRASH_TEXT_TOO_LONG, why);
        fuzzCheck(unpadded > kMaxFormattedText, why);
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
        for (int i : kIntArgs) formatWith(b, n, i, kLongestInt);
    } else if (use.arg == TextArg::Str) {
        for (const std::string& s : stringArgs()) formatWith(b, n, std::string_view(s), s.size());
    } else {
        formatWith(b, n, TextValue{}, 0);
    }
}

void formatEveryText(Board& b) {
    for (int n = 0; n < kTextCount; ++n) formatOneText(b, n);
}
