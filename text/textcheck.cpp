/*
 * Decides whether a text can be handed to the printf-style formatter with the argument its TextUse
 * promises. The system author name is only compared, and a plain text is only searched for '%'.
 * Any other text is scanned once from left to right, each conversion being split into flags,
 * width, precision and letter. The scan returns at the first misfit, with a message that quotes
 * the conversion or names what is wrong.
 */
#include "text/textcheck.h"

#include <fmt/format.h>

#include "core/stringutil.h"
#include "text/expandcodes.h"

namespace vlmr {

namespace {

// The widest field or precision a conversion may ask for.
constexpr int kMaxConversionField = 255;

// What an expansion code turns into for the check: a character that is no part of any conversion, so
// that a '%' right before a code (whose value the formatter would read) is refused.
constexpr char kCodeMark = '\x01';

// Compares directly instead of calling isdigit, so a byte above 7Fh, negative where char is
// signed, is simply no digit.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

const char* argName(TextArg a) {
    switch (a) {
        case TextArg::None: return "no argument";
        case TextArg::Int: return "a number";
        case TextArg::Str: return "a string";
        case TextArg::Plain: return "no argument";
    }
    return "";
}

// The mark must be tested first: as a control character it would otherwise be reported as "byte
// 01h", which tells the operator nothing about the code in the text.
std::string shown(char c) {
    if (c == kCodeMark) return "an expansion code";
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F)
        return fmt::format("byte {:02X}h", static_cast<unsigned char>(c));
    return fmt::format("'{}'", c);
}

}  // namespace

Status checkTextFits(std::string_view text, const TextUse& use) {
    if (use.systemAuthor) {
        if (!equalsIgnoreCase(text, kSystemAuthorName))
            return Status::error(fmt::format("this text is the author name of the board's notices and must read \"{}\"",
                                             kSystemAuthorName));
        return {};
    }
    // Codes are masked, not expanded, because their values are known only when the text is shown.
    // "%" followed by a code thus becomes "%" followed by the mark, which ends in the "no
    // conversion" error below.
    std::string s = maskCodes(text, kCodeMark);
    if (use.arg == TextArg::Plain) {
        if (s.find('%') != std::string::npos)
            return Status::error("this text is used as it stands, never formatted: it may hold no '%'");
        return {};
    }
    int conversions = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') continue;
        // start stays on the '%' so that messages can quote the whole conversion, while i moves on
        // past it.
        size_t start = i++;
        if (i < s.size() && s[i] == '%') continue;  // a literal percent sign
        // The formatter reads the digits right after the '%' as one number, its leading zeros too.
        size_t leadEnd = i;
        while (leadEnd < s.size() && isDigit(s[leadEnd])) ++leadEnd;
        // Differs from width when zeros lead: in "%0005d" the flag loop swallows the zeros and
        // leaves width "5", but leading is "0005" and is refused for its four digits.
        std::string_view leading = std::string_view(s).substr(i, leadEnd - i);
        while (i < s.size() && (s[i] == '-' || s[i] == '+' || s[i] == ' ' || s[i] == '#' || s[i] == '0')) ++i;
        size_t widthStart = i;
        while (i < s.size() && isDigit(s[i])) ++i;
        // Digits before a '$', as in "%1$s", are an argument number and not a width.
        if (i < s.size() && s[i] == '$' && i > widthStart)
            return Status::error(fmt::format("a conversion names its argument by position"));
        std::string_view width = std::string_view(s).substr(widthStart, i - widthStart);
        std::string_view precision;
        if (i < s.size() && s[i] == '.') {
            size_t precisionStart = ++i;
            while (i < s.size() && isDigit(s[i])) ++i;
            precision = std::string_view(s).substr(precisionStart, i - precisionStart);
        }
        // A formatted text must fit its 511 characters: a wider field would stop the board when shown.
        for (std::string_view field : {leading, width, precision}) {
            // The length test comes first so that stoi sees at most three digits and cannot go out
            // of range; an empty field is skipped because stoi throws on it. "%255d" passes,
            // "%256d" does not.
            if (field.size() > 3 || (!field.empty() && std::stoi(std::string(field)) > kMaxConversionField))
                return Status::error(fmt::format("conversion {} asks for {} characters, at most {} are allowed",
                                                 s.substr(start, i - start + 1), field, kMaxConversionField));
        }
        if (i >= s.size())
            return Status::error(fmt::format("a '%' ends the text without a conversion (write %% for a percent sign)"));
        char c = s[i];
        std::string conv(s.substr(start, i - start + 1));
        // A '*' is no digit, so both "%*d" and "%.*d" stop on it here.
        if (c == '*')
            return Status::error(fmt::format("conversion {} takes its width or precision from an argument", conv));
        if (c == 'n') return Status::error(fmt::format("conversion {} is not allowed", conv));
        if (c == 'h' || c == 'l' || c == 'L' || c == 'q' || c == 'j' || c == 'z' || c == 't')
            return Status::error(fmt::format("conversion {} has a length modifier", conv));
        bool intConv = c == 'd' || c == 'i' || c == 'u' || c == 'x' || c == 'X' || c == 'o';
        bool strConv = c == 's';
        if (!intConv && !strConv)
            return Status::error(
                fmt::format("'%' is followed by {}, which is no conversion this board uses "
                            "(write %% for a percent sign)",
                            shown(c)));
        // Counted before the type is compared, so in a text that gets a number "%d %d" fails on
        // its second conversion although each would fit alone.
        if (++conversions > 1)
            return Status::error(
                fmt::format("conversion {} is one too many: this text gets {}", conv, argName(use.arg)));
        // For TextArg::None neither side can hold, so even a single conversion is refused.
        bool fits = (use.arg == TextArg::Int && intConv) || (use.arg == TextArg::Str && strConv);
        if (!fits)
            return Status::error(fmt::format("conversion {} does not fit: this text gets {}{}", conv, argName(use.arg),
                                             use.arg == TextArg::None ? " (write %% for a percent sign)" : ""));
    }
    // One conversion is an upper limit: a text that gets an argument but does not mention it
    // passes too.
    return {};
}

}  // namespace vlmr
