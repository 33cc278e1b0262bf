/*
 * Translates between the board's message records and packed FTN messages. Outbound, an envelope is
 * filled from the record, the control lines and body are gathered in an FtnText, and joinFtnText
 * makes the packed text of it. Inbound, the text is split again, the addresses are worked out from
 * the most telling source present, a key is formed from the message's identity, and the readable
 * part is converted to CP437. An empty area name marks netmail on both ways.
 */
#include "net/ftnconvert.h"

#include <fmt/format.h>

#include <array>
#include <ctime>

#include "core/stringutil.h"
#include "net/ftncharset.h"
#include "net/ftndate.h"
#include "net/ftntext.h"

namespace vlmr {

namespace {

constexpr const char* kCharset = "CHRS: CP437 2";

// Passing an earlier result as `crc` continues it: crc32(b, crc32(a)) equals the CRC of a and b
// joined, because the inversion at the end is undone at the next start.
uint32_t crc32(std::string_view data, uint32_t crc = 0) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (char ch : data) crc = table[(crc ^ static_cast<uint8_t>(ch)) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// The same message always gets the same serial, so that a packet made again after a kill carries
// the MSGIDs the peer already has.
std::string msgidOf(const MessageRecord& m, std::string_view area, const FtnAddress& own) {
    const std::string seed =
        fmt::format("{}|{}|{}|{}|{}|{}|", own.text4d(), area, m.msgNo, m.dateCode, m.timeCode, m.author);
    return fmt::format("MSGID: {} {:08x}", own.text4d(), crc32(m.msgText, crc32(seed)));
}

// A final newline adds no empty line, while blank lines inside stay: "a\n\nb\n" gives "a", "",
// "b". An empty text gives no lines.
std::vector<std::string> bodyLines(std::string_view text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        out.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

std::string boardText(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

// Fills what both kinds of mail share; toName, the attribute and the text are the callers' part.
// Zones and points are not set here, so netmail carries them in its kludges.
PackedMessage envelope(const MessageRecord& m, const FtnAddress& own, const FtnAddress& to) {
    PackedMessage pm;
    pm.origNode = own.node;
    pm.origNet = own.net;
    pm.destNode = to.node;
    pm.destNet = to.net;
    pm.dateTime = ftnDateText(m.dateCode, m.timeCode);
    pm.fromName = m.author.empty() ? "Vellmor" : m.author;
    pm.subject = subjectOf(m.msgText);
    return pm;
}

// Both addresses in ascending order, the net written once when they share it: nodes 7 and 3 of net
// 250 give "250/3 7", while 250/3 and 100/9 give "100/9 250/3".
std::string seenByOf(const FtnAddress& a, const FtnAddress& b) {
    if (a.net == b.net) return fmt::format("{}/{} {}", a.net, std::min(a.node, b.node), std::max(a.node, b.node));
    const FtnAddress& lo = a.net < b.net ? a : b;
    const FtnAddress& hi = a.net < b.net ? b : a;
    return fmt::format("{}/{} {}/{}", lo.net, lo.node, hi.net, hi.node);
}

// Control characters become '_'; the cast keeps bytes from 0x80 up from counting as negative and
// being replaced too.
std::string keyText(std::string_view s) {
    std::string out;
    for (char c : s) out.push_back(static_cast<uint8_t>(c) < 0x20 ? '_' : c);
    return out;
}

}  // namespace

std::string subjectOf(std::string_view text) {
    std::string_view first = text.substr(0, text.find('\n'));
    while (!first.empty() && first.front() == ' ') first.remove_prefix(1);
    if (first.size() > kFtnSubjectMax) {
        std::string_view cut = first.substr(0, kFtnSubjectMax);
        // Cuts at the last blank within the limit, so that no word is split; a first word longer
        // than the limit is cut hard.
        const size_t blank = cut.rfind(' ');
        first = blank != std::string_view::npos && blank > 0 ? cut.substr(0, blank) : cut;
    }
    while (!first.empty() && first.back() == ' ') first.remove_suffix(1);
    return std::string(first);
}

std::string localTzutc() {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    const long minutes = local.tm_gmtoff / 60;
    // The sign is taken off before dividing, or it would show up in both parts: -210 minutes gives
    // "-0330", and 120 gives "0200" without a plus.
    const long a = minutes < 0 ? -minutes : minutes;
    return fmt::format("{}{:02}{:02}", minutes < 0 ? "-" : "", a / 60, a % 60);
}

PackedMessage netmailFromBoard(const MessageRecord& m, const FtnAddress& own, const FtnAddress& to) {
    PackedMessage pm = envelope(m, own, to);
    pm.attribute = FTN_PRIVATE;
    pm.toName = m.recipient.empty() ? "Sysop" : m.recipient;
    FtnText t;
    // The destination comes first, then the origin; boardFromFtn reads them in that order.
    t.kludges.push_back(fmt::format("INTL {}:{}/{} {}:{}/{}", to.zone, to.net, to.node, own.zone, own.net, own.node));
    if (own.point != 0) t.kludges.push_back(fmt::format("FMPT {}", own.point));
    if (to.point != 0) t.kludges.push_back(fmt::format("TOPT {}", to.point));
    t.kludges.push_back(msgidOf(m, "", own));
    t.kludges.push_back(kCharset);
    t.kludges.push_back("TZUTC: " + localTzutc());
    t.body = bodyLines(m.msgText);
    t.body.push_back(kTearLine);
    pm.text = joinFtnText(t);
    return pm;
}

PackedMessage echomailFromBoard(const MessageRecord& m, std::string_view tag, const FtnAddress& own,
                                const FtnAddress& to, std::string_view systemName) {
    PackedMessage pm = envelope(m, own, to);
    pm.toName = m.recipient.empty() ? "All" : m.recipient;
    FtnText t;
    t.area = std::string(tag);
    t.kludges.push_back(msgidOf(m, tag, own));
    t.kludges.push_back(kCharset);
    t.kludges.push_back("TZUTC: " + localTzutc());
    t.body = bodyLines(m.msgText);
    t.body.push_back(kTearLine);
    t.body.push_back(fmt::format(" * Origin: {} ({})", systemName, own.text4d()));
    t.seenBy.push_back(seenByOf(own, to));
    t.path.push_back(fmt::format("{}/{}", own.net, own.node));
    pm.text = joinFtnText(t);
    return pm;
}

InboundMessage boardFromFtn(const PackedMessage& pm, const PacketHeader& h) {
    InboundMessage in;
    FtnText t = splitFtnText(pm.text);
    const std::string chrs = t.kludge("CHRS").value_or("");
    // Upper case here makes the area name and the key built from it the same however the sender
    // wrote the tag.
    for (char& c : t.area) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    in.area = t.area;

    // A first answer from the header's zones and the message's own net and node; it stands where
    // nothing better parses below.
    in.orig = FtnAddress{h.orig.zone, pm.origNet, pm.origNode, 0, {}};
    in.dest = FtnAddress{h.dest.zone, pm.destNet, pm.destNode, 0, {}};
    const std::optional<std::string> msgid = t.kludge("MSGID");
    if (in.area.empty()) {
        if (std::optional<std::string> intl = t.kludge("INTL")) {
            const size_t blank = intl->find(' ');
            if (blank != std::string::npos) {
                if (auto d = parseFtnAddress(intl->substr(0, blank))) in.dest = *d;
                if (auto o = parseFtnAddress(intl->substr(blank + 1))) in.orig = *o;
            }
        }
        // Must follow INTL, whose parsed address replaces the whole of in.orig and in.dest, points
        // included.
        if (auto fmpt = t.kludge("FMPT")) in.orig.point = static_cast<uint16_t>(std::atoi(fmpt->c_str()));
        if (auto topt = t.kludge("TOPT")) in.dest.point = static_cast<uint16_t>(std::atoi(topt->c_str()));
    } else {
        std::optional<FtnAddress> o;
        // The MSGID's first word is tried before the origin line.
        if (msgid) o = parseFtnAddress(msgid->substr(0, msgid->find(' ')));
        if (!o) {
            if (auto text = originAddressText(t)) o = parseFtnAddress(*text);
        }
        if (o) in.orig = *o;
        for (const std::string& l : t.body)
            if (l.rfind(" * Origin: ", 0) == 0) {
                std::string name = l.substr(11);
                // The last parenthesis opens the address, so "My (old) Board (2:250/1)" keeps "My
                // (old) Board".
                const size_t open = name.rfind('(');
                if (open != std::string::npos) name.resize(open);
                while (!name.empty() && name.back() == ' ') name.pop_back();
                in.originSystem = storableText(toCp437(name, chrs), true);
            }
    }

    in.key = (in.area.empty() ? std::string("NETMAIL") : in.area) + " ";
    // Without a MSGID, a checksum over names, subject, date and text stands in, so the same
    // message arriving again gets the same key; the '#' marks such keys.
    if (msgid)
        in.key += keyText(*msgid);
    else
        in.key += fmt::format("#{:08x}", crc32(pm.text, crc32(pm.fromName + "|" + pm.toName + "|" + pm.subject + "|" +
                                                              pm.dateTime + "|")));

    // What readers see: the body without the tear and origin lines, the subject before it.
    std::vector<std::string> body = t.body;
    // Looks at the last line only, so the origin line has to go before the tear line above it can
    // be reached. The same marks further up in the body stay.
    auto dropLast = [&body](std::string_view prefix) {
        if (!body.empty() && body.back().rfind(prefix, 0) == 0) body.pop_back();
    };
    dropLast(" * Origin: ");
    dropLast("---");
    while (!body.empty() && body.back().empty()) body.pop_back();
    std::string text = toCp437(boardText(body), chrs);
    const std::string subject = toCp437(pm.subject, chrs);
    // A text that already begins with its subject, as when subjectOf took it from the first line,
    // does not get it twice. Both are converted first, so that like is compared with like.
    if (!subject.empty() && text.rfind(subject, 0) != 0) text = kSubjectLabel + subject + "\n" + text;

    MessageRecord& r = in.rec;
    // Names from other systems are shown in headers and lists: only what a name typed here may hold
    // (no escape sequences for the readers' terminals).
    r.author = storableText(toCp437(pm.fromName, chrs), true);
    if (in.area.empty()) r.recipient = storableText(toCp437(pm.toName, chrs), true);
    // A date that does not parse leaves both codes 0, and the message is still taken in.
    if (!parseFtnDate(pm.dateTime, r.dateCode, r.timeCode)) r.dateCode = r.timeCode = 0;
    r.msgText = std::move(text);
    return in;
}

}  // namespace vlmr
