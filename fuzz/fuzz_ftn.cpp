// What other systems of the network send: binkp frames (before and after the password) and FTN packets.
// The first input byte picks which, the rest is what the peer sent.
// - Frames (odd first byte): the bytes go to the frame reader in pieces of the first byte's size; each
//   command's argument goes where the session sends it: M_ADR's words to the address parser, the file
//   commands to their argument parser (what it reads it writes back as text that reads the same), the
//   names to the inbound's name check (a plain name or refused).
// - Packets (even first byte): a packet that decodes encodes to one that decodes the same; each
//   message's text taken apart and put together takes apart the same; an origin's address parses or
//   not, never crashes.
#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzzcheck.h"
#include "net/binkpfileargs.h"
#include "net/binkpframe.h"
#include "net/ftnpacket.h"
#include "net/ftntext.h"
#include "netdata/ftnaddress.h"

using namespace vlmr;

namespace {

bool sameMessage(const PackedMessage& a, const PackedMessage& b) {
    return a.origNode == b.origNode && a.destNode == b.destNode && a.origNet == b.origNet &&
           a.destNet == b.destNet && a.attribute == b.attribute && a.cost == b.cost && a.dateTime == b.dateTime &&
           a.toName == b.toName && a.fromName == b.fromName && a.subject == b.subject && a.text == b.text;
}

bool sameText(const FtnText& a, const FtnText& b) {
    return a.area == b.area && a.kludges == b.kludges && a.body == b.body && a.seenBy == b.seenBy && a.path == b.path;
}

void fileArguments(const std::string& text, bool withOffset) {
    auto args = parseFileArgs(text, withOffset);
    if (!args) return;
    fuzzCheck(args->size >= 0 && args->offset >= 0 && args->offset <= args->size, "file arguments in range");
    auto again = parseFileArgs(fileArgsText(*args, withOffset), withOffset);
    fuzzCheck(again && again->sameFile(*args) && again->offset == args->offset, "file arguments read back");
    const std::string plain = plainReceivedName(args->name);
    if (plain.empty()) return;
    fuzzCheck(plain != "." && plain != ".." && plain.front() != '.', "no dot name in the inbound");
    fuzzCheck(plain.find_first_of("/\\") == std::string::npos, "no path in the inbound");
    fuzzCheck(std::none_of(plain.begin(), plain.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }),
              "no control character in an inbound name");
}

void frames(std::span<const uint8_t> in, size_t piece) {
    BinkpFrameReader reader;
    BinkpFrame frame;
    std::string error;
    for (size_t at = 0; at < in.size(); at += piece) {
        reader.feed(in.subspan(at, std::min(piece, in.size() - at)));
        for (;;) {
            BinkpFrameReader::Result r = reader.next(frame, error);
            if (r == BinkpFrameReader::Result::Bad) return;
            if (r == BinkpFrameReader::Result::NeedMore) break;
            fuzzCheck(frame.argument.size() <= kMaxBinkpFrameData && frame.data.size() <= kMaxBinkpFrameData,
                      "a frame within 32767 bytes");
            if (!frame.isCommand) continue;
            switch (frame.command) {
                case BinkpCommand::Adr: {
                    std::string_view rest = frame.argument;
                    while (!rest.empty()) {
                        size_t blank = rest.find(' ');
                        std::string_view word = rest.substr(0, blank);
                        if (auto a = parseFtnAddress(word)) {
                            auto again = parseFtnAddress(a->text());
                            fuzzCheck(again && again->text() == a->text(), "an address reads back as written");
                        }
                        rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
                    }
                    break;
                }
                case BinkpCommand::File:
                case BinkpCommand::Get: fileArguments(frame.argument, true); break;
                case BinkpCommand::Got:
                case BinkpCommand::Skip: fileArguments(frame.argument, false); break;
                default: break;
            }
        }
    }
}

void packet(std::span<const uint8_t> in) {
    Packet p;
    if (!decodePacket(in, p).ok()) return;
    Packet again;
    fuzzCheck(decodePacket(encodePacket(p), again).ok(), "an encoded packet decodes");
    fuzzCheck(again.header.orig.text() == p.header.orig.text() && again.header.dest.text() == p.header.dest.text() &&
                  again.header.password == p.header.password && again.header.year == p.header.year &&
                  again.header.month == p.header.month && again.header.day == p.header.day &&
                  again.header.hour == p.header.hour && again.header.minute == p.header.minute &&
                  again.header.second == p.header.second,
              "the packet header reads back");
    fuzzCheck(again.messages.size() == p.messages.size(), "every message reads back");
    for (size_t i = 0; i < p.messages.size(); ++i) {
        fuzzCheck(sameMessage(again.messages[i], p.messages[i]), "a message reads back");
        FtnText t = splitFtnText(p.messages[i].text);
        // A netmail without kludges whose body begins "AREA:" reads as echomail once its first line
        // comes first: FTN text has no way to say otherwise (every message this board packs has its
        // kludges before the body).
        const bool ambiguous = t.area.empty() && t.kludges.empty() && !t.body.empty() &&
                               t.body.front().starts_with("AREA:");
        if (!ambiguous)
            fuzzCheck(sameText(splitFtnText(joinFtnText(t)), t), "a text put together takes apart the same");
        if (auto origin = originAddressText(t)) (void)parseFtnAddress(*origin);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::span<const uint8_t> rest(data + 1, size - 1);
    if (data[0] & 1)
        frames(rest, std::max<size_t>(1, data[0] >> 1));
    else
        packet(rest);
    return 0;
}
