// A message as the board holds it in memory (`curMsg`).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace vlmr {

// msgFlags
constexpr uint8_t MSG_ANON = 0x01;

// Longest values kept from a stored message.
constexpr size_t kMsgNameMax = 19;  // author, room, recipient, origin and destination names
constexpr size_t kMsgAuxMax = 127;  // the `P` field
constexpr size_t kMsgTextMax = 8191;

struct MessageRecord {
    uint16_t msgReserved = 0;
    std::string msgText;  // lines end with a line feed
    uint8_t msgFlags = 0;
    uint32_t originNo = 0;
    uint32_t msgNo = 0;
    uint16_t dateCode = 0;  // packed day number; 0 = none
    uint16_t timeCode = 0;  // time of day in 3-second units; 0 = none
    std::string author;
    std::string originName;
    std::string originId;
    std::string roomName;
    std::string recipient;
    std::string netDest;
    std::string originSuffix;
    std::string auxText;
};

}  // namespace vlmr
