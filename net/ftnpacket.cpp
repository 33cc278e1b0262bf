/*
 * Converts between FTN packets in memory and their bytes. Encoding writes the fixed header, then
 * each message with its strings cut to their field lengths, then a zero word as the end mark.
 * Decoding checks size and type first, then walks the messages with one running position until it
 * meets that zero word. The header writer and reader use the same offsets, and must be changed
 * together.
 */
#include "net/ftnpacket.h"

#include <fmt/format.h>

#include "formats/bytes.h"

namespace vlmr {

namespace {

constexpr uint16_t kPacketType = 2;
constexpr uint16_t kPackedType = 2;
constexpr uint16_t kCapabilityWord = 0x0001;  // type 2+
constexpr uint16_t kPointNet = 0xFFFF;        // orig net of a point's packet; the net is in auxNet

// Exchanges the two bytes: 0x0001 becomes 0x0100.
uint16_t swapped(uint16_t v) { return static_cast<uint16_t>((v >> 8) | (v << 8)); }

// Low byte first, whatever the byte order of the machine.
void put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// `s` without NULs, at most `longest` bytes, then a NUL.
void putString(std::vector<uint8_t>& out, const std::string& s, size_t longest) {
    size_t kept = 0;
    for (char ch : s) {
        if (ch == '\0') continue;
        // The count is compared before it grows, so exactly `longest` bytes are kept; with npos
        // the limit is never met.
        if (kept++ == longest) break;
        out.push_back(static_cast<uint8_t>(ch));
    }
    out.push_back(0);
}

// Fills a zeroed block at fixed offsets, so fields not set here go out as zero.
void putHeader(std::vector<uint8_t>& out, const PacketHeader& h) {
    std::array<uint8_t, kPacketHeaderSize> b{};
    const bool fromPoint = h.orig.point != 0;
    le::put16(b, 0, h.orig.node);
    le::put16(b, 2, h.dest.node);
    le::put16(b, 4, static_cast<uint16_t>(h.year));
    // Months are 1..12 in memory and 0..11 in the packet: March is stored as 2.
    le::put16(b, 6, static_cast<uint16_t>(h.month - 1));
    le::put16(b, 8, static_cast<uint16_t>(h.day));
    le::put16(b, 10, static_cast<uint16_t>(h.hour));
    le::put16(b, 12, static_cast<uint16_t>(h.minute));
    le::put16(b, 14, static_cast<uint16_t>(h.second));
    le::put16(b, 18, kPacketType);
    // For an origin of net 234 and point 7, this field gets 0xFFFF and offset 38 gets 234; with
    // point 0, it gets 234 and offset 38 gets 0.
    le::put16(b, 20, fromPoint ? kPointNet : h.orig.net);
    le::put16(b, 22, h.dest.net);
    le::put8(b, 24, static_cast<uint8_t>(kFtnProductCode));
    // A shorter password is padded with NULs; one of eight bytes fills the field and has no NUL
    // after it.
    for (size_t i = 0; i < kPacketPasswordMax && i < h.password.size(); ++i)
        b[26 + i] = static_cast<uint8_t>(h.password[i]);
    le::put16(b, 34, h.orig.zone);
    le::put16(b, 36, h.dest.zone);
    le::put16(b, 38, fromPoint ? h.orig.net : 0);
    // The capability word is stored twice, here with its bytes exchanged, so that a reader can
    // tell a type 2+ header from other data in these places.
    le::put16(b, 40, swapped(kCapabilityWord));
    le::put8(b, 42, static_cast<uint8_t>(kFtnProductCode >> 8));
    le::put16(b, 44, kCapabilityWord);
    le::put16(b, 46, h.orig.zone);
    le::put16(b, 48, h.dest.zone);
    le::put16(b, 50, h.orig.point);
    le::put16(b, 52, h.dest.point);
    out.insert(out.end(), b.begin(), b.end());
}

// Reads up to offset 54 without checks of its own; decodePacket makes sure beforehand that the
// whole header is there.
PacketHeader readHeader(std::span<const uint8_t> b) {
    PacketHeader h;
    h.orig.node = le::get16(b, 0);
    h.dest.node = le::get16(b, 2);
    h.year = le::get16(b, 4);
    h.month = le::get16(b, 6) + 1;
    h.day = le::get16(b, 8);
    h.hour = le::get16(b, 10);
    h.minute = le::get16(b, 12);
    h.second = le::get16(b, 14);
    h.orig.net = le::get16(b, 20);
    h.dest.net = le::get16(b, 22);
    // Ends at the field's edge as well as at a NUL, since a full password has none.
    for (size_t i = 26; i < 34 && b[i] != 0; ++i) h.password.push_back(static_cast<char>(b[i]));
    h.orig.zone = le::get16(b, 34);
    h.dest.zone = le::get16(b, 36);
    const uint16_t capWord = le::get16(b, 44);
    // Both copies must agree and the type 2+ bit must be set; otherwise the point and the later
    // zone fields are not used.
    const bool typeTwoPlus = (capWord & kCapabilityWord) != 0 && swapped(le::get16(b, 40)) == capWord;
    if (typeTwoPlus) {
        // A zero here means no zone was given, so the one from offset 34 stays.
        if (le::get16(b, 46) != 0) h.orig.zone = le::get16(b, 46);
        if (le::get16(b, 48) != 0) h.dest.zone = le::get16(b, 48);
        h.orig.point = le::get16(b, 50);
        h.dest.point = le::get16(b, 52);
        // Puts back the real net of a point's packet, which the writer moved to offset 38.
        if (h.orig.point != 0 && h.orig.net == kPointNet) h.orig.net = le::get16(b, 38);
    }
    return h;
}

// Reads a NUL-ended string of at most `longest` bytes at `pos`; false when it is longer or cut off.
bool readString(std::span<const uint8_t> b, size_t& pos, size_t longest, std::string& out) {
    out.clear();
    while (pos < b.size()) {
        const uint8_t c = b[pos++];
        // Tested before the length, so a string of exactly `longest` bytes with its NUL is
        // accepted. `pos` is then just past the NUL, where the next string begins.
        if (c == 0) return true;
        if (out.size() == longest) return false;
        out.push_back(static_cast<char>(c));
    }
    return false;
}

}  // namespace

std::vector<uint8_t> encodePacket(const Packet& p) {
    std::vector<uint8_t> out;
    putHeader(out, p.header);
    for (const PackedMessage& m : p.messages) {
        put16(out, kPackedType);
        put16(out, m.origNode);
        put16(out, m.destNode);
        put16(out, m.origNet);
        put16(out, m.destNet);
        put16(out, m.attribute);
        put16(out, m.cost);
        // At most 19 characters are copied into the zeroed field, so its last byte is always NUL.
        std::array<uint8_t, kFtnDateSize> date{};
        for (size_t i = 0; i + 1 < kFtnDateSize && i < m.dateTime.size(); ++i)
            date[i] = static_cast<uint8_t>(m.dateTime[i]);
        out.insert(out.end(), date.begin(), date.end());
        putString(out, m.toName, kFtnNameMax);
        putString(out, m.fromName, kFtnNameMax);
        putString(out, m.subject, kFtnSubjectMax);
        putString(out, m.text, std::string::npos);
    }
    put16(out, 0);
    return out;
}

Status decodePacket(std::span<const uint8_t> bytes, Packet& out) {
    out = Packet{};
    // The smallest packet is the header and the end mark, 60 bytes.
    if (bytes.size() < kPacketHeaderSize + 2) return Status::error(fmt::format("only {} bytes", bytes.size()));
    if (le::get16(bytes, 18) != kPacketType)
        return Status::error(fmt::format("not a type 2 packet (type {})", le::get16(bytes, 18)));
    out.header = readHeader(bytes);
    size_t pos = kPacketHeaderSize;
    for (;;) {
        // Running out of bytes here is an error even after complete messages, because a packet cut
        // between two messages would otherwise pass as whole.
        if (pos + 2 > bytes.size()) return Status::error("it ends without the end of the packet");
        const uint16_t type = le::get16(bytes, pos);
        // Bytes after the end mark are ignored.
        if (type == 0) break;
        // Kept for the error texts, as `pos` moves on while the message is read.
        const size_t start = pos;
        if (type != kPackedType) return Status::error(fmt::format("a message of type {} at byte {}", type, start));
        // Covers the 14 bytes of numbers and the 20 of the date, so the reads up to the first
        // string need no further checks.
        if (pos + kPackedHeaderSize + kFtnDateSize > bytes.size())
            return Status::error(fmt::format("the message at byte {} is cut off", start));
        PackedMessage m;
        m.origNode = le::get16(bytes, pos + 2);
        m.destNode = le::get16(bytes, pos + 4);
        m.origNet = le::get16(bytes, pos + 6);
        m.destNet = le::get16(bytes, pos + 8);
        m.attribute = le::get16(bytes, pos + 10);
        m.cost = le::get16(bytes, pos + 12);
        pos += kPackedHeaderSize;
        // The field holds 19 characters and its NUL; a writer that filled all 20 gave one too many.
        for (size_t i = 0; i + 1 < kFtnDateSize && bytes[pos + i] != 0; ++i)
            m.dateTime.push_back(static_cast<char>(bytes[pos + i]));
        // Moves on by the full field, however short the date text was.
        pos += kFtnDateSize;
        // The calls share `pos` and must stay in this order: to, from, subject, text. The first
        // failure stops the rest.
        if (!readString(bytes, pos, kFtnNameMax, m.toName) || !readString(bytes, pos, kFtnNameMax, m.fromName) ||
            !readString(bytes, pos, kFtnSubjectMax, m.subject) || !readString(bytes, pos, std::string::npos, m.text))
            return Status::error(fmt::format("the message at byte {} is cut off or too long", start));
        // Messages are added as they are read, so `out` is to be used only when the returned
        // status is ok.
        out.messages.push_back(std::move(m));
    }
    return {};
}

}  // namespace vlmr
