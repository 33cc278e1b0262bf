// `DoorInfoRecord` (57 bytes, little-endian): the binary drop file vlmedoor.dat a door reads to learn
// who is calling.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace vlmr {

struct DoorInfoRecord {
    static constexpr size_t kSize = 57;
    static constexpr uint16_t kNoLimit = 0xFFFF;  // secondsLeft while no time limit runs

    std::string name;           // 0, 20
    uint16_t secondsLeft = 0;   // 20
    uint8_t comPort = 0;        // 22: 1-based; 0 at the console
    uint16_t logSlot = 0;       // 23
    uint16_t firstCallDay = 0;  // 25
    uint8_t screenHeight = 0;   // 27
    uint8_t screenWidth = 0;    // 28
    uint16_t userFlags = 0;     // 29
    uint8_t termType = 0;       // 31: 0 TTY, 1 ANSI; byte 32 is 0
    uint16_t roomSlot = 0;      // 33
    uint16_t lineRate10 = 0;    // 35
    std::string systemName;     // 37, 20

    std::array<uint8_t, kSize> encode() const;
};

}  // namespace vlmr
