// `UserRecord` (929 bytes): one account of the user log vlmrlog.sys, record n at n × 929.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace vlmr {

// userFlags
constexpr uint16_t USER_PERM = 0x0001;  // permanent: never recycled for a new user
constexpr uint16_t USER_AIDE = 0x0002;
constexpr uint16_t USER_SYSOP = 0x0004;
constexpr uint16_t USER_SHOWTIME = 0x0008;    // show time left
constexpr uint16_t USER_LINEFEEDS = 0x0010;   // the terminal needs linefeeds
constexpr uint16_t USER_EXPERT = 0x0020;      // short prompts, no help texts
constexpr uint16_t USER_LASTOLD = 0x0040;     // print the last old message on a New request
constexpr uint16_t USER_REGISTERED = 0x0080;  // has registered personal data
constexpr uint16_t USER_INUSE = 0x0100;       // the record holds a live account
constexpr uint16_t USER_NETPRIV = 0x0200;     // may send network mail
constexpr uint16_t USER_PROMPTEACH = 0x0400;  // prompt after each message
constexpr uint16_t USER_ROOMAIDE = 0x0800;    // room aide in the rooms that list the account
constexpr uint16_t USER_FLOORS = 0x1000;      // separate rooms by floor
constexpr uint16_t USER_FLOORNAME = 0x2000;   // show the floor name with the room name
constexpr uint16_t USER_NODOWNLOAD = 0x4000;  // download privilege taken away
constexpr uint16_t USER_NOWRITE = 0x8000;     // write privilege taken away

constexpr size_t kMailboxSlots = 64;
constexpr size_t kMarks = 8;
constexpr size_t kRoomStateSlots = 128;            // per-room arrays: the room table holds at most 128 rooms
constexpr uint16_t ROOMACCESS_FORGOTTEN = 0x8000;  // bit 15 of a roomAccess entry
constexpr uint8_t ROOMAGE_NEVER = 7;
constexpr uint8_t kNoTimeLimit = 255;  // timeLimit: no daily limit (0 = the board's default)

// The byte at 928 holds the terminal type in its low four bits and, in bits 4 and 5, the character set
// the caller's terminal takes; bits 6 and 7 are kept as read. Every record written before the
// character set was a choice has 0 there: the line's own.
constexpr uint8_t CHARSET_LINE = 0;   // the line's: the board's bytes (code page 437) on telnet, raw and
                                      // serial lines, UTF-8 on SSH
constexpr uint8_t CHARSET_CP437 = 1;  // the board's bytes as they stand, on every line
constexpr uint8_t CHARSET_UTF8 = 2;   // UTF-8 on every line

struct UserRecord {
    static constexpr size_t kSize = 929;

    std::array<uint8_t, kSize> raw{};  // bytes behind the strings' NULs are written back as read

    std::string userName;                          // 0, 20
    std::string password;                          // 20, 20: a hash (core/password.h), or clear text from an older file
    uint16_t userFlags = 0;                        // 40
    uint16_t firstCallDay = 0;                     // 42
    uint16_t callCount = 0;                        // 44
    uint16_t lastCallDay = 0;                      // 46
    uint8_t birthMonth = 0;                        // 48
    uint8_t birthDay = 0;                          // 49
    uint8_t timeLimit = 0;                         // 50: minutes a day; 0 = the default, 255 = no limit
    uint8_t minutesLeft = 0;                       // 51
    uint8_t ldCredits = 0;                         // 52
    uint8_t nulls = 0;                             // 53
    uint8_t screenHeight = 0;                      // 54: 0 = no page pauses
    uint8_t screenWidth = 0;                       // 55
    std::array<uint32_t, kMailboxSlots> mailNo{};  // 56
    std::array<uint16_t, kMailboxSlots> mailSector{};    // 312
    std::array<uint32_t, kMarks> msgMark{};              // 440
    std::array<uint32_t, kMarks> mailMark{};             // 472
    std::array<uint16_t, kRoomStateSlots> roomAccess{};  // 504
    std::array<uint8_t, kRoomStateSlots> roomAge{};      // 760
    std::string forwardSystem;                           // 888, 20
    std::string forwardName;                             // 908, 20
    uint8_t termType = 0;                                // 928 bits 0-3: 0 = TTY, 1 = ANSI
    uint8_t charset = CHARSET_LINE;                      // 928 bits 4-5

    static UserRecord decode(std::span<const uint8_t, kSize> bytes);
    void encode(std::span<uint8_t, kSize> bytes) const;
    std::array<uint8_t, kSize> encode() const;

    bool inUse() const { return (userFlags & USER_INUSE) != 0; }
};

}  // namespace vlmr
