// FTN packets as FidoNet-technology networks exchange them: a 58-byte type 2+ header (orig and dest
// address with zone and point, the packet's date, its password) followed by packed messages (each a
// 14-byte header, the date field and four NUL-ended strings: to, from, subject, text) and two zero
// bytes. All numbers little-endian; texts are CP437 bytes as they stand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "netdata/ftnaddress.h"
#include "platform/status.h"

namespace vlmr {

constexpr size_t kPacketHeaderSize = 58;
constexpr size_t kPackedHeaderSize = 14;
constexpr size_t kFtnDateSize = 20;    // "DD Mon YY  HH:MM:SS" and its NUL
constexpr size_t kFtnNameMax = 35;     // to and from names, without the NUL
constexpr size_t kFtnSubjectMax = 71;  // without the NUL
constexpr size_t kPacketPasswordMax = 8;
constexpr uint16_t kFtnProductCode = 0xFE;  // no code of its own assigned

// Attribute bits of a packed message that this program uses.
constexpr uint16_t FTN_PRIVATE = 0x0001;
constexpr uint16_t FTN_FILE_ATTACH = 0x0010;

struct PacketHeader {
    FtnAddress orig;
    FtnAddress dest;
    int year = 2000;  // full year
    int month = 1;    // 1..12 (stored 0..11)
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    std::string password;  // at most 8 characters
};

struct PackedMessage {
    uint16_t origNode = 0;
    uint16_t destNode = 0;
    uint16_t origNet = 0;
    uint16_t destNet = 0;
    uint16_t attribute = 0;
    uint16_t cost = 0;
    std::string dateTime;  // at most 19 characters
    std::string toName;
    std::string fromName;
    std::string subject;
    std::string text;  // lines end with CR
};

struct Packet {
    PacketHeader header;
    std::vector<PackedMessage> messages;
};

// The bytes of `p`: names, subject and password cut to their fields' lengths, NULs left out of the
// strings.
std::vector<uint8_t> encodePacket(const Packet& p);

// Reads a whole packet. An error says what is wrong (too short, not type 2, a message cut off, a
// string longer than its field, no end of packet): a packet is taken whole or not at all.
Status decodePacket(std::span<const uint8_t> bytes, Packet& out);

}  // namespace vlmr
