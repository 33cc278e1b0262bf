// vorozu.cfg read into NetLinks: a commented "key = value" text with "node" and "area" lines.
#include <fmt/format.h>

#include <charconv>

#include "core/stringutil.h"
#include "netdata/netlinks.h"
#include "platform/file.h"

namespace vlmr {

namespace {

constexpr size_t kMaxLinksFile = 1 << 20;

// The words of a line up to its comment; a word in double quotes may hold blanks and '#'. False for
// a quote that is not closed.
bool splitWords(std::string_view line, std::vector<std::string>& words) {
    // The caller reuses one vector for all lines, so the words of the line before must go.
    words.clear();
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        // Taking '\r' as a blank lets files with CR LF line ends parse the same.
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '"') {
            size_t end = line.find('"', i + 1);
            if (end == std::string_view::npos) return false;
            words.emplace_back(line.substr(i + 1, end - i - 1));
            i = end + 1;
        } else if (c == '=') {
            // An equals sign is a word of its own, with or without blanks around it: idleLimit=60
            // and idleLimit = 60 both give the three words parseLine() asks for.
            words.emplace_back("=");
            ++i;
        } else {
            size_t end = i;
            // A quote inside a word is an ordinary character; it opens a quoted word only where a
            // new word starts.
            while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r' &&
                   line[end] != '#' && line[end] != '=')
                ++end;
            words.emplace_back(line.substr(i, end - i));
            i = end;
        }
    }
    return true;
}

// The whole text must be the number: "60s" stops from_chars before the end, "" and "+60" give it
// nothing to read, and a value too large for int sets ec.
std::optional<int> number(const std::string& text, int low, int high) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high) return std::nullopt;
    return value;
}

// "host:port", the port 1..65535; an IPv6 host in brackets.
bool parseReach(const std::string& text, std::string& host, uint16_t& port) {
    // The last colon divides host from port, since an IPv6 host has colons itself: "[::1]:24554"
    // gives the host "::1" and the port 24554.
    size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    auto p = number(text.substr(colon + 1), 1, 65535);
    if (!p) return false;
    host = text.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    for (char c : host)
        if (static_cast<unsigned char>(c) <= ' ' || c == '/') return false;
    port = static_cast<uint16_t>(*p);
    return true;
}

// Fills link from the words by position: ID and address first, then an optional way to reach the
// node, then the plain flag. Without binkp or telnet the host stays empty and the defaults of
// NetLink hold.
Status parseNode(const std::vector<std::string>& w, NetLink& link) {
    if (w.size() < 3) return Status::error("a node line is: node ID ADDRESS [binkp|telnet HOST:PORT] [plain]");
    link.nodeId = w[1];
    if (link.nodeId.empty() || link.nodeId.size() > 19) return Status::error("a node ID has 1 to 19 characters");
    auto address = parseFtnAddress(w[2]);
    if (!address) return Status::error(fmt::format("\"{}\" is no FTN address (zone:net/node.point)", w[2]));
    link.address = *address;
    size_t i = 3;
    if (i < w.size() && (w[i] == "binkp" || w[i] == "telnet")) {
        link.via = w[i] == "binkp" ? LinkVia::Binkp : LinkVia::Telnet;
        if (i + 1 >= w.size() || !parseReach(w[i + 1], link.host, link.port))
            return Status::error(fmt::format("{} wants HOST:PORT after it", w[i]));
        i += 2;
    }
    for (; i < w.size(); ++i) {
        if (w[i] == "plain")
            link.plainPassword = true;
        else
            return Status::error(fmt::format("\"{}\" is not understood on a node line", w[i]));
    }
    return {};
}

// Handles one line; w must hold at least one word. Entries go straight into out, which also serves
// to find duplicates, so out may be half filled after an error and the caller must discard it.
Status parseLine(const std::vector<std::string>& w, NetLinks& out, bool& sawAddress) {
    if (w[0] == "node") {
        NetLink link;
        if (Status parsed = parseNode(w, link); !parsed.ok()) return parsed;
        for (const auto& other : out.links) {
            // Only letters and digits count, so AB-612 and ab612 are the same node.
            if (alnumEqual(other.nodeId, link.nodeId))
                return Status::error(fmt::format("node {} is given twice", link.nodeId));
        }
        out.links.push_back(std::move(link));
        return {};
    }
    if (w[0] == "area") {
        if (w.size() < 3) return Status::error("an area line is: area TAG ROOM NAME");
        AreaLink area;
        for (char c : w[1]) area.tag += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        // The words of an unquoted room name are joined again with one blank each, so a name with
        // several blanks in a row needs quotes.
        for (size_t i = 2; i < w.size(); ++i) area.roomName += (i > 2 ? " " : "") + w[i];
        if (out.areaByTag(area.tag)) return Status::error(fmt::format("area {} is given twice", area.tag));
        if (out.areaByRoom(area.roomName))
            return Status::error(fmt::format("room {} is given two areas", area.roomName));
        out.areas.push_back(std::move(area));
        return {};
    }
    if (w.size() != 3 || w[1] != "=") return Status::error(fmt::format("\"{}\" is not understood", w[0]));
    const std::string& key = w[0];
    const std::string& value = w[2];
    // A setting given again overwrites the earlier value, unlike a node or an area.
    if (key == "address") {
        auto address = parseFtnAddress(value);
        if (!address) return Status::error(fmt::format("\"{}\" is no FTN address (zone:net/node.point)", value));
        out.own = *address;
        sawAddress = true;
    } else if (key == "idleLimit") {
        auto n = number(value, 5, 3600);
        if (!n) return Status::error("idleLimit is a number of seconds from 5 to 3600");
        out.idleLimitSeconds = *n;
    } else if (key == "sessionLimit") {
        auto n = number(value, 10, 86400);
        if (!n) return Status::error("sessionLimit is a number of seconds from 10 to 86400");
        out.sessionLimitSeconds = *n;
    } else if (key == "handshakeLimit") {
        auto n = number(value, 5, 600);
        if (!n) return Status::error("handshakeLimit is a number of seconds from 5 to 600");
        out.handshakeLimitSeconds = *n;
    } else {
        return Status::error(fmt::format("no setting {}", key));
    }
    return {};
}

}  // namespace

// Walks both strings at once, next() giving the following letter or digit in upper case, or -1 at
// the end. "AB-612" and "ab612" both give A B 6 1 2 and then -1 together, hence are equal; so are
// two strings without a letter or digit.
bool alnumEqual(std::string_view a, std::string_view b) {
    auto next = [](std::string_view s, size_t& i) -> int {
        while (i < s.size()) {
            unsigned char c = static_cast<unsigned char>(s[i++]);
            if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) return c;
            if (c >= 'a' && c <= 'z') return c - 32;
        }
        return -1;
    };
    size_t i = 0, j = 0;
    for (;;) {
        int x = next(a, i), y = next(b, j);
        if (x != y) return false;
        if (x < 0) return true;
    }
}

// Parses into a local NetLinks and moves it out only when the last check has passed, which is how
// a failed parse leaves out untouched.
Status parseNetLinks(std::string_view text, const std::string& fileName, NetLinks& out) {
    NetLinks links;
    bool sawAddress = false;
    std::vector<std::string> words;
    size_t lineNo = 0;
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        ++lineNo;
        start = end + 1;
        Status parsed;
        if (!splitWords(line, words))
            parsed = Status::error("a quote is not closed");
        else if (!words.empty())
            parsed = parseLine(words, links, sawAddress);
        if (!parsed.ok()) return parsed.withContext(fmt::format("{} line {}: ", fileName, lineNo));
        if (end == text.size()) break;
    }
    // Checked after the loop because the address line may come after the node lines. The domain
    // does not count here, as byAddress() goes by sameNode().
    if (sawAddress && links.byAddress(links.own))
        return Status::error(fmt::format("{}: a node has this board's own address {}", fileName, links.own.text()));
    out = std::move(links);
    // parseLine() reports the address through sawAddress, so the flag is set after the move, which
    // would overwrite it.
    out.hasOwnAddress = sawAddress;
    return {};
}

Status loadNetLinks(const std::string& boardDir, NetLinks& out) {
    std::string name =
        boardDir.empty() || boardDir == "." ? std::string(kNetLinksFile) : boardDir + "/" + kNetLinksFile;
    std::string text;
    if (Status read = readTextFile(name, kMaxLinksFile, text); !read.ok()) return read;
    return parseNetLinks(text, name, out);
}

}  // namespace vlmr
