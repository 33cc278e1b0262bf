/*
 * Loads the numbered texts into b.texts and turns them into strings for the rest of the board.
 * loadTexts reads one text per line after a count line, gathers the faults of single texts, and
 * stores the list only when there are none. fetchText then returns a text with its codes expanded,
 * while formatText also runs it through the formatter with its one argument. A fault goes to the
 * operator as a message before the crash.
 */
#include "text/textresource.h"

#include <fmt/format.h>
#include <fmt/printf.h>
#include <cstdlib>
#include <vector>

#include "core/board.h"
#include "core/exit.h"
#include "platform/file.h"
#include "text/expandcodes.h"
#include "text/textcheck.h"

namespace vlmr {

namespace {

constexpr long kMaxTextFileSize = 32767;  // the size is a signed 16-bit number on the file's first reader

// What a crash shows before the texts are loaded (a fault found while the board starts).
constexpr const char* kFallbackText0 = "The system has stopped on an internal error (code %04X).";

struct Fault {
    uint16_t code;
    std::string message;
};

// Shows each fault but crashes with the code of the first, so the list must not be empty.
[[noreturn]] void stop(Board& b, const std::vector<Fault>& faults) {
    for (const Fault& f : faults) b.operatorMessage(f.message + "\n");
    crash(faults.front().code);
}

[[noreturn]] void stop(Board& b, uint16_t code, std::string message) { stop(b, {{code, std::move(message)}}); }

}  // namespace

void loadTexts(Board& b, const std::string& path) {
    File f = openFile(path, "rb", Share::DenyWrite);
    if (!f) stop(b, CRASH_TEXT_OPEN, fmt::format("{}: cannot be opened", path));
    if (f.size() > kMaxTextFileSize)
        stop(b, CRASH_TEXT_SIZE,
             fmt::format("{}: {} bytes; the text file must stay under 32768 bytes", path, f.size()));

    std::string line;
    bool any = f.readLine(line);
    // strtol yields 0 for a line without a leading number, so such a line fails the comparison
    // just as an empty file does.
    long count = any ? std::strtol(line.c_str(), nullptr, 10) : 0;
    if (count != kTextCount)
        stop(b, CRASH_TEXT_COUNT,
             fmt::format("{} line 1: the count of texts is {}, it must be {}", path, any ? line : "missing",
                         kTextCount));

    // Filled apart from b.texts, which a failed load must leave untouched.
    std::vector<std::string> texts;
    std::vector<Fault> faults;
    texts.reserve(kTextCount);
    for (int n = 0; n < kTextCount; ++n) {
        int lineNo = n + 2;
        if (!f.readLine(line))
            stop(b, CRASH_TEXT_SHORT,
                 fmt::format("{} line {}: the file ends here, texts {} to {} are missing", path, lineNo, n,
                             kTextCount - 1));
        // Faults in a text are collected instead of stopping at once, so the operator sees them
        // all in one start. A line that is both too long and a misfit is listed twice.
        if (line.size() > kMaxTextLine)
            faults.push_back({CRASH_TEXT_LINE, fmt::format("{} line {} (text {}): {} characters, at most {} "
                                                           "are allowed",
                                                           path, lineNo, n, line.size(), kMaxTextLine)});
        if (Status fits = checkTextFits(line, textUse(n)); !fits.ok())
            faults.push_back(
                {CRASH_TEXT_MISFIT, fmt::format("{} line {} (text {}): {}", path, lineNo, n, fits.message())});
        texts.push_back(line);
    }
    if (!faults.empty()) stop(b, faults);
    b.texts = std::move(texts);
}

std::string fetchText(Board& b, int n) {
    // The sign is tested before the cast, which would turn -1 into a huge index.
    if (n < 0 || static_cast<size_t>(n) >= b.texts.size()) return {};
    return expandCodes(b, b.texts[n]);
}

std::string formatText(Board& b, int n, const TextValue& arg) {
    std::string format;
    // Before loading, b.texts is empty: text 0 then falls back to the built-in crash text, and any
    // other number leaves the format empty and gives an empty result.
    if (n >= 0 && static_cast<size_t>(n) < b.texts.size())
        format = expandCodesForFormat(b, b.texts[n]);
    else if (n == 0)
        format = kFallbackText0;
    std::string out;
    try {
        // The formatter needs the value itself, not the variant, hence one call for each
        // alternative. The call without an argument still matters, as it turns "%%" into "%".
        if (const int* i = std::get_if<int>(&arg))
            out = fmt::sprintf(format, *i);
        else if (const std::string_view* s = std::get_if<std::string_view>(&arg))
            out = fmt::sprintf(format, *s);
        else
            out = fmt::sprintf(format);
    } catch (const fmt::format_error& e) {
        // The load check makes this a caller passing the wrong kind of argument.
        stop(b, CRASH_TEXT_MISFIT, fmt::format("text {} cannot be formatted with its argument: {}", n, e.what()));
    }
    // Measured on the finished result, since a line within the 158 allowed can still grow through
    // its codes, its argument or a field width.
    if (out.size() > kMaxFormattedText)
        stop(b, CRASH_TEXT_TOO_LONG,
             fmt::format("text {} came out {} characters long, at most {} are allowed", n, out.size(),
                         kMaxFormattedText));
    return out;
}

}  // namespace vlmr
