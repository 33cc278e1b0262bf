/*
 * Reads the port map, a text with one port on each line, and opens what it describes. loadPortMap
 * picks the source and parsePortMap takes it line by line: splitWords cuts the words, parseEntry
 * checks them by kind, and modemOption handles the option=value words. openLine then builds the
 * caller's line for one port, while openNetListeners opens the binkp entries that openLine
 * refuses. Errors travel up as a Status and gain the source and line number, or the port, on the
 * way.
 */
#include "platform/portmap.h"

#include "platform/file.h"
#include "platform/serialline.h"
#include "platform/socketconnection.h"
#include "platform/telnetmodem.h"
#include "platform/webtransport.h"

#include <sys/stat.h>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace vlmr {

namespace {

constexpr const char* kMapFile = "vlmrport.sys";
constexpr size_t kMaxMapFile = 1 << 20;  // a port map of a megabyte is not one a sysop wrote
// The upper limit still fits the uint32_t it is stored in (at most 4294967295), but needs a long
// of 64 bits.
constexpr long kMinTransferRate = 300, kMaxTransferRate = 4'000'000'000;

// Splits a line into words; a word may hold a double-quoted part with escapes. An error on an open quote.
Status splitWords(std::string_view line, std::vector<std::string>& words) {
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        // A # starts a comment only where a word would begin; inside a word it is an ordinary
        // character.
        if (i >= line.size() || line[i] == '#') break;
        std::string word;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') {
            // Quoted and bare parts run together into one word: result="A B" becomes the single
            // word result=A B. An empty pair of quotes still makes a word, an empty one.
            if (line[i] != '"') {
                word += line[i++];
                continue;
            }
            ++i;
            for (;;) {
                if (i >= line.size()) { return Status::error("a quote is not closed"); }
                char c = line[i++];
                if (c == '"') break;
                // Inside quotes \r and \n become control characters and any other escaped
                // character stands for itself, which is how a quote or a backslash is written.
                // Outside quotes a backslash is plain text.
                if (c == '\\' && i < line.size()) {
                    char e = line[i++];
                    c = e == 'r' ? '\r' : e == 'n' ? '\n' : e;
                }
                word += c;
            }
        }
        words.push_back(std::move(word));
    }
    return {};
}

// The whole of `s` must be digits: from_chars stops at the first other character, and the end
// check then fails. It does accept a minus sign, hence the test against 0. `out` may already be
// changed when the result is false.
bool parseNumber(std::string_view s, long max, long& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size() && out >= 0 && out <= max;
}

bool parseSeconds(const std::string& s, int& ms) {
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    // Written as !(v > 0) so that NaN fails too. The limit of one day, 86400000 ms, fits an int.
    if (s.empty() || *end != '\0' || !(v > 0) || v > 86400) return false;
    ms = static_cast<int>(std::lround(v * 1000));
    // A tiny value can round to nothing: 0.0004 s gives 0 ms and is refused, while 1.5 gives 1500.
    return ms > 0;
}

bool parseAddress(const std::string& s, VirtualModemOptions& o) {
    // The last colon separates the port, so an IPv6 host may have colons of its own: "[::1]:23"
    // gives host "::1" and port 23. A missing host, as in ":23", is refused, and `o` is changed
    // only when both parts are good.
    size_t colon = s.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    std::string host = s.substr(0, colon);
    if (host.front() == '[') {
        if (host.size() < 3 || host.back() != ']') return false;
        host = host.substr(1, host.size() - 2);
    }
    long port = 0;
    if (!parseNumber(std::string_view(s).substr(colon + 1), 65535, port)) return false;
    o.address = host;
    o.port = static_cast<uint16_t>(port);
    return true;
}

Status modemOption(const std::string& word, PortMapEntry& e) {
    // Split at the first '=', so a value may contain more of them. When an option is repeated, the
    // last one counts.
    size_t eq = word.find('=');
    if (eq == std::string::npos) { return Status::error("\"" + word + "\" is not option=value"); }
    std::string key = word.substr(0, eq), value = word.substr(eq + 1);
    VirtualModemOptions& o = e.modem;
    bool ssh = e.kind == PortMapEntry::Kind::Ssh;
    // On other kinds the two SSH keys fall through to the unknown-option error.
    if (ssh && key == "host-key") {
        if (value.empty()) return Status::error("host-key needs a file");
        e.ssh.hostKey = value;
    } else if (ssh && key == "handshake-timeout") {
        if (!parseSeconds(value, e.ssh.handshakeTimeoutMs)) return Status::error(key + " needs a number of seconds");
    } else if (key == "result") {
        o.resultText = value;
    } else if (key == "answer") {
        o.answerCommand = value;
    } else if (key == "busy") {
        o.busyText = value;
    } else if (key == "ring-interval" || key == "stall-timeout") {
        if (!parseSeconds(value, key == "ring-interval" ? o.ringIntervalMs : o.stallTimeoutMs)) {
            return Status::error(key + " needs a number of seconds");
        }
    } else if (key == "transfer-rate") {
        long bps = 0;
        // parseNumber checks the upper limit only; the lower one is tested here.
        if (!parseNumber(value, kMaxTransferRate, bps) || bps < kMinTransferRate) {
            return Status::error("transfer-rate needs bits per second from 300 to 4000000000");
        }
        o.transferRate = static_cast<uint32_t>(bps);
    } else {
        return Status::error("unknown option \"" + key + "\"");
    }
    return {};
}

// `w` must hold at least one word; parsePortMap skips lines without any.
Status parseEntry(const std::vector<std::string>& w, PortMapEntry& e) {
    long port = 0;
    if (!parseNumber(w[0], 254, port)) { return Status::error("\"" + w[0] + "\" is not a port number from 0 to 254"); }
    e.port = static_cast<int>(port);
    if (w.size() < 3) {
        return Status::error("a port needs a kind (telnet, raw, ssh, web, serial or binkp) and where it is");
    }
    if (w[1] == "serial") {
        if (w.size() > 3) { return Status::error("a serial port takes only its device"); }
        e.kind = PortMapEntry::Kind::Serial;
        e.device = w[2];
        return {};
    }
    if (w[1] == "binkp") {
        if (w.size() > 3) { return Status::error("a binkp listener takes only its address:port"); }
        e.kind = PortMapEntry::Kind::Binkp;
        // A binkp entry borrows the modem options for its address and port, which openNetListeners
        // reads from there.
        if (!parseAddress(w[2], e.modem)) { return Status::error("\"" + w[2] + "\" is not address:port"); }
        return {};
    }
    if (w[1] != "telnet" && w[1] != "raw" && w[1] != "ssh" && w[1] != "web") {
        return Status::error("unknown kind \"" + w[1] + "\" (telnet, raw, ssh, web, serial or binkp)");
    }
    e.kind = w[1] == "raw"   ? PortMapEntry::Kind::Raw
             : w[1] == "ssh" ? PortMapEntry::Kind::Ssh
             : w[1] == "web" ? PortMapEntry::Kind::Web
                             : PortMapEntry::Kind::Telnet;
    if (!parseAddress(w[2], e.modem)) { return Status::error("\"" + w[2] + "\" is not address:port"); }
    for (size_t i = 3; i < w.size(); ++i) {
        // Needs at least one character after "page=" (5 characters). An empty one goes on to
        // modemOption and is refused there as unknown.
        if (e.kind == PortMapEntry::Kind::Web && w[i].starts_with("page=") && w[i].size() > 5) {
            e.pageDir = w[i].substr(5);
            continue;
        }
        if (Status option = modemOption(w[i], e); !option.ok()) return option;
    }
    return {};
}

}  // namespace

// The pointer leads into `entries`, so it holds only while the map is left unchanged.
const PortMapEntry* PortMap::find(int port) const {
    for (const auto& e : entries) {
        if (e.port == port) return &e;
    }
    return nullptr;
}

PortMap defaultPortMap() {
    PortMap m;
    m.entries.push_back(PortMapEntry{});
    return m;
}

// Stops at the first bad line. `map` then holds the entries before it, so it is of use only when
// the result is ok.
Status parsePortMap(std::string_view text, const std::string& source, PortMap& map) {
    map.entries.clear();
    int lineNo = 0;
    while (!text.empty()) {
        size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        // The last line may lack its line end; the rest of the text is then consumed whole, which
        // ends the loop.
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        std::vector<std::string> words;
        PortMapEntry e;
        Status parsed = splitWords(line, words);
        // Blank and comment lines are skipped after being counted, so the number in an error
        // matches the file.
        if (parsed.ok() && words.empty()) continue;
        if (parsed.ok()) parsed = parseEntry(words, e);
        // A second entry for a port is an error, since find would only ever return the first.
        if (parsed.ok() && map.find(e.port))
            parsed = Status::error("port " + std::to_string(e.port) + " is already mapped");
        if (!parsed.ok()) return parsed.withContext(source + " line " + std::to_string(lineNo) + ": ");
        map.entries.push_back(std::move(e));
    }
    return {};
}

Status loadPortMap(PortMap& map) {
    const char* env = std::getenv("VLMR_PORTMAP");
    std::string path = env && *env ? env : resolveName(kMapFile);
    struct stat st {};
    // Only the standard file may be absent: one named by the environment must exist, and a
    // variable set to nothing counts as unset. lstat sees a symbolic link itself, so a link whose
    // target is missing does not lead to the default but fails in the read below.
    if (!(env && *env) && lstat(path.c_str(), &st) != 0 && errno == ENOENT) {
        map = defaultPortMap();  // no map: the default line
        return {};
    }
    // A map that is there but cannot be read is an error, never the default.
    std::string text;
    if (Status read = readTextFile(path, kMaxMapFile, text); !read.ok()) return read;
    return parsePortMap(text, path, map);
}

// `line` is set only on success, yet success does not promise a line: for kNoPort it stays null,
// so callers must check for that.
Status openLine(int port, const PortMap& map, const ModemTexts& texts, std::unique_ptr<Line>& line) {
    line.reset();
    if (port == kNoPort) return {};
    const PortMapEntry* e = map.find(port);
    if (!e) return Status::error("port " + std::to_string(port) + " is not in the port map");
    if (e->kind == PortMapEntry::Kind::Serial) {
        line = std::make_unique<SerialLine>(e->device);
        return {};
    }
    if (e->kind == PortMapEntry::Kind::Binkp) {
        return Status::error("port " + std::to_string(port) + " is a binkp listener, not a caller's line");
    }
    // A copy, because the texts added here belong to this opening and the map is const.
    VirtualModemOptions o = e->modem;
    o.ringText = texts.ringText;
    o.callerIdPrefix = texts.callerIdPrefix;
    std::unique_ptr<VirtualModem> modem;
    if (e->kind == PortMapEntry::Kind::Raw)
        modem = std::make_unique<VirtualModem>(std::make_unique<RawTransport>(), std::move(o));
    else if (e->kind == PortMapEntry::Kind::Web)
        modem = std::make_unique<VirtualModem>(std::make_unique<WebTransport>(e->pageDir), std::move(o));
    else if (e->kind == PortMapEntry::Kind::Ssh)
        modem = std::make_unique<VirtualModem>(std::make_unique<SshTransport>(e->ssh), std::move(o));
    else
        modem = std::make_unique<TelnetModem>(std::move(o));
    // The modem must be listening before it is handed over. On failure its error text is taken
    // while it still exists, and `line` stays null.
    if (!modem->listen()) return Status::error(modem->error());
    line = std::move(modem);
    return {};
}

Status openNetListeners(const PortMap& map, std::vector<std::unique_ptr<TcpListener>>& listeners) {
    listeners.clear();
    for (const auto& e : map.entries) {
        if (e.kind != PortMapEntry::Kind::Binkp) continue;
        auto l = std::make_unique<TcpListener>();
        if (Status s = l->listen(e.modem.address, e.modem.port); !s.ok()) {
            // All or none: one listener that fails closes those opened before it.
            listeners.clear();
            return s.withContext("binkp port " + std::to_string(e.port) + ": ");
        }
        listeners.push_back(std::move(l));
    }
    return {};
}

Status openLine(int port, const ModemTexts& texts, std::unique_ptr<Line>& line) {
    line.reset();
    // Tested before the map is loaded, so a broken map does not matter when no line is wanted.
    if (port == kNoPort) return {};
    PortMap map;
    Status s = loadPortMap(map);
    if (!s.ok()) return s;
    return openLine(port, map, texts, line);
}

}  // namespace vlmr
