// The configuration record `cfg` (854 bytes), stored byte for byte in the table file.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace vlmr {

// cfg.flags
constexpr uint8_t CFG_CALLLOG = 0x01;        // keep the call log
constexpr uint8_t CFG_CHATOFF = 0x02;        // chat is off
constexpr uint8_t CFG_UNLOGGEDENTER = 0x04;  // callers not logged in may enter messages
constexpr uint8_t CFG_UNLOGGEDREAD = 0x08;   // callers not logged in may read
constexpr uint8_t CFG_OPEN = 0x10;           // callers without an account may create one
constexpr uint8_t CFG_UNLOGGEDFILES = 0x20;  // callers not logged in may transfer files
constexpr uint8_t CFG_ANYCREATE = 0x40;      // any caller may create rooms
constexpr uint8_t CFG_MAILSYSOPONLY = 0x80;  // ordinary callers may mail only the sysop
// cfg.flags2
constexpr uint8_t CFG2_MUSTLOGIN = 0x01;
constexpr uint8_t CFG2_CHANGENAME = 0x02;
constexpr uint8_t CFG2_SYSOPMENU = 0x04;
constexpr uint8_t CFG2_SWAP = 0x08;
constexpr uint8_t CFG2_BIRTHDAY = 0x10;
constexpr uint8_t CFG2_SPEEDFROMRESULT = 0x20;
constexpr uint8_t CFG2_MUSTREGISTER = 0x40;
constexpr uint8_t CFG2_CONSOLECHAT = 0x80;
// cfg.flags3
constexpr uint8_t CFG3_SNOOPOFF = 0x01;
constexpr uint8_t CFG3_DIRECTUPLOAD = 0x02;
// The sysop's outside programs (the sysop menu's outside command, a shell; doors open only to sysops)
// may be run from the caller's line, not only at the console. A bit the records leave free.
constexpr uint8_t CFG3_OUTSIDEFROMLINE = 0x80;

constexpr uint8_t kNoComPort = 0xFF;

struct ConfigRecord {
    static constexpr size_t kSize = 854;

    std::array<uint8_t, kSize> raw{};  // the bytes as read; reserved bytes are written back from here

    uint8_t loadQuietly = 0;
    uint16_t callLogSize = 0;
    std::string nodeName;                  // 20
    std::string systemName;                // 40
    std::string nodeId;                    // 20
    std::string nodeNValue;                // 20
    std::string baseRoomName;              // 20
    std::string sysopName;                 // 20
    std::string morePrompt;                // 60
    std::string morePromptExpert;          // 60
    std::string morePromptPriority;        // 60
    std::string morePromptPriorityExpert;  // 60
    std::string helpDir;                   // 64
    std::string blurbDir;                  // 64
    std::string infoDir;                   // 64
    std::string dirFileDir;                // 64
    std::string faxDir;                    // 64
    std::string faxProgram;                // 64
    std::string faxArgs;                   // 64
    uint8_t anytimeNetDays = 0;
    uint16_t anytimeNetStart = 0;
    uint16_t anytimeNetEnd = 0;
    uint8_t flags = 0;
    uint8_t flags2 = 0;
    uint8_t flags3 = 0;
    uint16_t logSlots = 0;
    uint16_t roomSlots = 0;
    uint16_t newRoomMaxMsgs = 0;
    uint8_t comPort = 0;
    uint8_t defaultTimeLimit = 0;
    uint16_t lastRoomId = 0;
    uint8_t eventCount = 0;
    uint8_t doorCount = 0;
    uint8_t archiverCount = 0;
    uint8_t redirectorKind = 0;

    static ConfigRecord decode(std::span<const uint8_t, kSize> bytes);
    void encode(std::span<uint8_t, kSize> bytes) const;
    std::array<uint8_t, kSize> encode() const;
};

}  // namespace vlmr
