// The call log calllog.sys: a 6-byte header, then callLogSize records of 28 bytes, used as a ring.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace vlmr {

constexpr const char* kCallLogFile = "calllog.sys";
constexpr size_t kCallLogHeaderSize = 6;

struct CallLogHeader {
    uint16_t nextSlot = 0;      // the slot written next; the one before it holds the newest record
    uint32_t callerNumber = 0;  // calls ever received; stored most significant byte first

    static CallLogHeader decode(std::span<const uint8_t, kCallLogHeaderSize> bytes);
    std::array<uint8_t, kCallLogHeaderSize> encode() const;
};

// The offset of record slot `slot`.
constexpr int64_t callLogSlotOffset(uint32_t slot) { return kCallLogHeaderSize + 28 * int64_t{slot}; }
// The size of a call log of `size` records.
constexpr int64_t callLogFileSize(uint32_t size) { return callLogSlotOffset(size); }

struct CallLogRecord {
    static constexpr size_t kSize = 28;

    std::array<uint8_t, kSize> raw{};  // the bytes as read; what follows the text's NUL is kept

    uint8_t code = 0;  // 0 = slot never written
    uint8_t year = 0;  // since 1900
    uint8_t month = 0;
    uint8_t day = 0;
    uint8_t hour = 0;
    uint8_t minute = 0;
    uint16_t speed = 0;  // hundreds of bps; 0 at the console or when unknown
    std::string text;    // at most 19 characters

    static CallLogRecord decode(std::span<const uint8_t, kSize> bytes);
    void encode(std::span<uint8_t, kSize> bytes) const;
    std::array<uint8_t, kSize> encode() const;
};

// What a record tells; the record's code follows from the kind (and from whether the caller is a sysop).
enum class LogKind : uint8_t {
    Carrier = 0,  // text: the line speed in 10 bps, which becomes callSpeed10
    Login = 1,    // text: the user name
    Logout = 2,
    Hung = 3,  // afterwards callSpeed10 is 0
    Sleep = 4,
    BroughtUp = 5,
    Exit = 6,  // text: the exit reason
    Exceeded = 7,
    NewUser = 8,      // text: the user name
    BadPassword = 9,  // text: the name typed
    Xmodem = 10,      // text: the file name
    Ymodem = 11,
    Zmodem = 12,
    Door = 13,   // text: the door name
    NetIn = 14,  // text: given by the network program
    NetDone = 15,
    NetOut = 16,
    Fax = 17,
    CallerId = 18,  // text: the caller-id report
};

}  // namespace vlmr
