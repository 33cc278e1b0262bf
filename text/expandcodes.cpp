/*
 * Replaces the codes embedded in a text by their values. One scanner, walkCodes, cuts the input
 * from left to right into literal pieces and codes and passes them, in order, to two callbacks;
 * expandCodes, expandCodesForFormat, expandWords and maskCodes differ in what their callbacks do
 * with them. A value is fetched by codeValue when its code is met, from the Board, the environment
 * or the working directory, and is not scanned again: a user name holding "$d" comes out as
 * written.
 */
#include "text/expandcodes.h"

#include <unistd.h>

#include <fmt/format.h>
#include <algorithm>
#include <cstdlib>

#include "core/board.h"
#include "core/dates.h"
#include "platform/process.h"

namespace vlmr {

namespace {

// The escapes ~~ @@ $$ have no entry, because walkCodes hands them over as literal text. Env is
// the only code that carries a name.
enum class Code {
    Env,          // ~NAME~ and $%NAME%
    UserName,     // @n
    CallCount,    // @#
    Birthday,     // @b
    CurDir,       // $:
    CurDirSlash,  // $;
    DateTime,     // $d
    CallerNo,     // $#
    SystemName,   // $t
    NodeName,     // $n
    NodeId,       // $i
    SysopName,    // $s
};

// These characters end a run of literal text. walkCodes branches on the same three and
// mayHoldCodes searches for them, so the three places must agree.
bool startsCode(char c) { return c == '~' || c == '@' || c == '$'; }

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Walks `s`, handing literal text to `literal` and each code (with the variable name of Env) to
// `code`.
template <typename Literal, typename OnCode>
void walkCodes(std::string_view s, Literal literal, OnCode code) {
    size_t i = 0;
    while (i < s.size()) {
        char c = s[i];
        if (c == '~') {
            if (i + 1 < s.size() && s[i + 1] == '~') {
                literal(std::string_view("~"));
                i += 2;
                continue;
            }
            // Without a closing '~' the rest of the text is the name: "a~HOME" gives HOME, and i
            // then lies past the end, which stops the loop.
            size_t end = s.find('~', i + 1);
            if (end == std::string_view::npos) end = s.size();
            code(Code::Env, s.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        // A '@' or '$' that ends the text is literal. Settling this here lets the branches below
        // read s[i + 1].
        if ((c == '@' || c == '$') && i + 1 >= s.size()) {
            literal(s.substr(i, 1));
            ++i;
            continue;
        }
        if (c == '@') {
            switch (lower(s[i + 1])) {
                case '@': literal(std::string_view("@")); break;
                case 'n': code(Code::UserName, {}); break;
                case '#': code(Code::CallCount, {}); break;
                case 'b': code(Code::Birthday, {}); break;
                // Both characters go out and are passed over, so the second cannot start a code of
                // its own: "@$d" stays "@$d".
                default: literal(s.substr(i, 2)); break;
            }
            i += 2;
            continue;
        }
        if (c == '$') {
            char x = lower(s[i + 1]);
            if (x == '%') {
                // The search starts behind the opening '%'. In "$%TERM%x" it finds index 6, the
                // name is the four characters from index 2, and scanning goes on at the x.
                size_t end = s.find('%', i + 2);
                if (end == std::string_view::npos) end = s.size();
                code(Code::Env, s.substr(i + 2, end - i - 2));
                i = end + 1;
                continue;
            }
            switch (x) {
                case '$': literal(std::string_view("$")); break;
                case ':': code(Code::CurDir, {}); break;
                case ';': code(Code::CurDirSlash, {}); break;
                case 'd': code(Code::DateTime, {}); break;
                case '#': code(Code::CallerNo, {}); break;
                case 't': code(Code::SystemName, {}); break;
                case 'n': code(Code::NodeName, {}); break;
                case 'i': code(Code::NodeId, {}); break;
                case 's': code(Code::SysopName, {}); break;
                default: literal(s.substr(i, 2)); break;
            }
            i += 2;
            continue;
        }
        // s[i] is known to start no code, so the run holds at least one character and the loop
        // moves on.
        size_t end = i + 1;
        while (end < s.size() && !startsCode(s[end])) ++end;
        literal(s.substr(i, end - i));
        i = end;
    }
}

std::string environmentValue(std::string_view name) {
    std::string upper(name);
    // Only upper-case names are looked up, so a variable whose own name has lower-case letters is
    // not found.
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (upper.empty()) return {};
    const char* v = getenv(upper.c_str());
    // A variable set to nothing counts as set and gives an empty text; the fallback below is for
    // an unset COMSPEC.
    if (v) return v;
    // Outside-program command lines name the command processor this way.
    if (upper == "COMSPEC") return "/bin/sh";
    return {};
}

std::string currentDirectory() {
    char buf[4096];
    if (!getcwd(buf, sizeof buf)) return {};
    return buf;
}

// `name` is read for Env alone; the other codes pass it empty.
std::string codeValue(Board& b, Code code, std::string_view name) {
    switch (code) {
        case Code::Env: return environmentValue(name);
        // While nobody is logged in curUser is the zeroed record: no name, 0 calls, 0/0.
        case Code::UserName: return b.call.curUser.userName;
        case Code::CallCount: return withCommas(b.call.curUser.callCount);
        case Code::Birthday: return fmt::format("{}/{}", b.call.curUser.birthMonth, b.call.curUser.birthDay);
        case Code::CurDir: return currentDirectory();
        case Code::CurDirSlash: {
            std::string d = currentDirectory();
            // The root directory already ends in '/' and gets no second one; "/home/x" becomes
            // "/home/x/".
            if (d.empty() || d.back() != '/') d.push_back('/');
            return d;
        }
        case Code::DateTime: return dateTimeText(b.clock.now());
        case Code::CallerNo: return withCommas(b.callerNumber);
        case Code::SystemName: return b.cfg.systemName;
        case Code::NodeName: return b.cfg.nodeName;
        case Code::NodeId: return b.cfg.nodeId;
        case Code::SysopName: return b.cfg.sysopName;
    }
    return {};
}

std::string expand(Board& b, std::string_view s, bool forFormat) {
    std::string out;
    walkCodes(
        s, [&](std::string_view text) { out.append(text); },
        [&](Code code, std::string_view name) {
            std::string value = codeValue(b, code, name);
            for (char c : value) {
                out.push_back(c);
                // Only characters of a value are doubled: a directory "/a%b" gives "/a%%b", while
                // a "%d" written in `s` itself remains a conversion.
                if (forFormat && c == '%') out.push_back('%');
            }
        });
    return out;
}

}  // namespace

bool mayHoldCodes(std::string_view s) {
    // Asked of every line of a help file: three scans of the whole line are quicker than one character
    // by character.
    return s.find('~') != std::string_view::npos || s.find('@') != std::string_view::npos ||
           s.find('$') != std::string_view::npos;
}

std::string expandCodes(Board& b, std::string_view s) { return expand(b, s, false); }

std::string expandCodesForFormat(Board& b, std::string_view s) { return expand(b, s, true); }

std::vector<std::string> expandWords(Board& b, std::string_view s) {
    WordBuilder words;
    // The splitting has to happen while literal text and values are still apart; in the joined
    // result of expandCodes, a blank from a value would look like one that separates words.
    walkCodes(
        s, [&](std::string_view text) { words.literal(text); },
        [&](Code code, std::string_view name) { words.verbatim(codeValue(b, code, name)); });
    return words.finish();
}

std::string maskCodes(std::string_view s, char mark) {
    std::string out;
    // No value is looked up, so no Board is needed. With mark 'x', "~HOME~ %d" gives "x %d",
    // however long the value would be.
    walkCodes(
        s, [&](std::string_view text) { out.append(text); }, [&](Code, std::string_view) { out.push_back(mark); });
    return out;
}

std::string withCommas(long long n) {
    std::string digits = std::to_string(n < 0 ? -n : n);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits still to come are a multiple of three: for 1234567
        // before i = 1 (six left) and i = 4 (three left). The test i > 0 keeps 123456 from
        // starting with one.
        if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
        out.push_back(digits[i]);
    }
    // The sign is added after the grouping, so that it does not count as a digit.
    return n < 0 ? "-" + out : out;
}

}  // namespace vlmr
