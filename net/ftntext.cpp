/*
 * Takes the text of a packed message apart into area, kludges, body, SEEN-BY and PATH lines, and
 * writes such a set back as one text. Splitting first cuts the text into lines, then sorts them by
 * their opening characters; the lookups for a kludge and for the origin address work on the
 * result. Joining uses a fixed order, so a kludge found among body lines comes out ahead of the
 * body, and each line ends with CR whatever ended it before.
 */
#include "net/ftntext.h"

#include "core/stringutil.h"

namespace vlmr {

namespace {

constexpr char kKludge = '\x01';
constexpr std::string_view kAreaPrefix = "AREA:";
constexpr std::string_view kSeenByPrefix = "SEEN-BY: ";
constexpr std::string_view kPathKludge = "PATH: ";
constexpr std::string_view kOriginPrefix = " * Origin: ";

bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

std::string withoutBlanks(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c != ' ') out.push_back(c);
    return out;
}

std::vector<std::string> lines(std::string_view text) {
    std::vector<std::string> out;
    std::string cur;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            out.push_back(std::move(cur));
            // A moved-from string has no promised content, so it is emptied before the next line
            // collects in it.
            cur.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            cur.push_back(c);
        }
    }
    // Text after the last line end still counts as a line: "a\rb" gives a and b, "a\r" only a.
    if (!cur.empty()) out.push_back(std::move(cur));
    return out;
}

}  // namespace

std::optional<std::string> FtnText::kludge(std::string_view name) const {
    for (const std::string& k : kludges) {
        if (k.size() <= name.size() || !equalsIgnoreCase(std::string_view(k).substr(0, name.size()), name)) continue;
        size_t at = name.size();
        if (k[at] == ':') ++at;
        // Passes over a longer name that only begins with this one: asked for INTL, "INTLX 1"
        // stops at the X.
        if (at < k.size() && k[at] != ' ') continue;
        while (at < k.size() && k[at] == ' ') ++at;
        return k.substr(at);
    }
    return std::nullopt;
}

FtnText splitFtnText(std::string_view text) {
    FtnText t;
    std::vector<std::string> all = lines(text);
    size_t i = 0;
    if (i < all.size() && startsWith(all[i], kAreaPrefix)) {
        t.area = withoutBlanks(std::string_view(all[i]).substr(kAreaPrefix.size()));
        ++i;
    }
    for (; i < all.size(); ++i) {
        std::string& l = all[i];
        if (!l.empty() && l[0] == kKludge) {
            std::string k = l.substr(1);
            if (startsWith(k, kPathKludge))
                t.path.push_back(k.substr(kPathKludge.size()));
            else
                t.kludges.push_back(std::move(k));
        } else if (startsWith(l, kSeenByPrefix)) {
            t.seenBy.push_back(l.substr(kSeenByPrefix.size()));
        } else {
            t.body.push_back(std::move(l));
        }
    }
    while (!t.body.empty() && t.body.back().empty()) t.body.pop_back();
    return t;
}

std::string joinFtnText(const FtnText& t) {
    std::string out;
    if (!t.area.empty()) out += std::string(kAreaPrefix) + t.area + "\r";
    for (const std::string& k : t.kludges) out += kKludge + k + "\r";
    for (const std::string& l : t.body) out += l + "\r";
    for (const std::string& s : t.seenBy) out += std::string(kSeenByPrefix) + s + "\r";
    for (const std::string& p : t.path) out += kKludge + std::string(kPathKludge) + p + "\r";
    return out;
}

std::optional<std::string> originAddressText(const FtnText& t) {
    // The search runs from the end, so the last origin line decides, even when it has no address
    // in parentheses.
    for (auto it = t.body.rbegin(); it != t.body.rend(); ++it) {
        if (!startsWith(*it, kOriginPrefix)) continue;
        const size_t close = it->rfind(')');
        const size_t open = it->rfind('(');
        if (open == std::string::npos || close == std::string::npos || close < open) return std::nullopt;
        return it->substr(open + 1, close - open - 1);
    }
    return std::nullopt;
}

}  // namespace vlmr
