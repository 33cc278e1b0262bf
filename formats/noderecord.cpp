/*
 * Converts a network node between its 419-byte stored form and its fields, and derives the shorter
 * table entry from it. decode and encode use the same offsets, so a layout change has to be made
 * in both. encode lays the fields over the bytes kept from reading. tableEntry reduces the node ID
 * with alnumOnly and hashes the result with idHashOf.
 */
#include "formats/noderecord.h"

#include "formats/bytes.h"

namespace vlmr {

NodeRecord NodeRecord::decode(std::span<const uint8_t> b) {
    NodeRecord n;
    std::copy(b.begin(), b.begin() + kSize, n.raw.begin());
    n.nodeId = le::getStr(b, 0, 20);
    n.nodeName = le::getStr(b, 20, 20);
    n.ourPassword = le::getStr(b, 40, 20);
    n.theirPassword = le::getStr(b, 60, 20);
    n.lastCallDay = le::get16(b, 80);
    n.nodeCounter = le::get32(b, 82);
    n.nodeFlags = le::get16(b, 86);
    n.maxSpeed = le::get16(b, 88);
    n.accessString = le::getStr(b, 90, 40);
    for (size_t i = 0; i < n.sharedRooms.size(); ++i)
        n.sharedRooms[i] = SharedRoomItem::decode(b.subspan(130 + i * SharedRoomItem::kSize));
    // The 32 shared rooms of 9 bytes fill 130 to 417, which leaves the last byte for the type.
    n.nodeType = le::get8(b, 418);
    return n;
}

std::array<uint8_t, NodeRecord::kSize> NodeRecord::encode() const {
    std::array<uint8_t, kSize> b = raw;
    le::putStr(b, 0, 20, nodeId);
    le::putStr(b, 20, 20, nodeName);
    le::putStr(b, 40, 20, ourPassword);
    le::putStr(b, 60, 20, theirPassword);
    le::put16(b, 80, lastCallDay);
    le::put32(b, 82, nodeCounter);
    le::put16(b, 86, nodeFlags);
    le::put16(b, 88, maxSpeed);
    le::putStr(b, 90, 40, accessString);
    for (size_t i = 0; i < sharedRooms.size(); ++i)
        sharedRooms[i].encode(std::span(b).subspan(130 + i * SharedRoomItem::kSize));
    le::put8(b, 418, nodeType);
    return b;
}

NetTabEntry NodeRecord::tableEntry() const {
    NetTabEntry e;
    // A search by ID matches only if it strips and hashes the ID the same way.
    e.idHash = idHashOf(alnumOnly(nodeId));
    e.name = nodeName;
    e.nodeFlags = nodeFlags;
    e.nodeCounter = nodeCounter;
    e.lastCallDay = lastCallDay;
    e.nodeType = nodeType;
    e.sharedRooms = sharedRooms;
    return e;
}

std::string alnumOnly(std::string_view text) {
    std::string out;
    for (char c : text)
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) out.push_back(c);
    return out;
}

uint16_t idHashOf(std::string_view text) {
    uint16_t h = 0;
    unsigned s = 0;
    for (char ch : text) {
        // A character with the high bit set enters sign-extended, as the board always hashed it.
        int c = static_cast<signed char>(ch);
        if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
        // The shift runs from 0 to 7 and starts over, so order counts: "ab" gives 0x41 ^ (0x42 <<
        // 1) = 0xC5.
        h = static_cast<uint16_t>(h ^ static_cast<uint16_t>(static_cast<uint16_t>(c) << s));
        s = (s + 1) % 8;
    }
    // Keeps 0 for empty text alone: "ABCDEFGHABCDEFGH", whose halves cancel out, gives 1.
    if (h == 0 && !text.empty()) h = 1;
    return h;
}

}  // namespace vlmr
