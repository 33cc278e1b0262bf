// A record of the door table VLMRDOOR.SYS (213 bytes, no header): the door's working directory, the
// name callers see, the program and its arguments (the three texts may hold expansion codes), and its
// flags byte: who may open it, and how the runner starts it (the runner's RunFlags share the byte).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace vlmr {

constexpr const char* kDoorFile = "VLMRDOOR.SYS";

// Door flags: the access bits (none set: open to every caller who is logged in) and the name bit; bits
// 0x08, 0x20, 0x40 and 0x80 are the runner's RUN_ flags (extern/runoutside.h).
constexpr uint8_t DOOR_REGISTERED = 0x01;  // open to callers with USER_REGISTERED
constexpr uint8_t DOOR_AIDE = 0x02;        // open to aides
constexpr uint8_t DOOR_SYSOP = 0x04;       // open to sysops
constexpr uint8_t DOOR_ACCESS_BITS = DOOR_REGISTERED | DOOR_AIDE | DOOR_SYSOP;
constexpr uint8_t DOOR_REGIS_NAME = 0x10;  // the drop files carry the name of the caller's registration

struct DoorEntry {
    static constexpr size_t kSize = 213;
    static constexpr size_t kTextField = 64;
    static constexpr size_t kNameField = 20;

    std::array<uint8_t, kSize> raw{};  // bytes behind the strings' NULs are written back as read
    std::string directory;             // 0, 64: empty = the board's own directory
    std::string name;                  // 64, 20
    std::string program;               // 84, 64
    std::string arguments;             // 148, 64
    uint8_t flags = 0;                 // 212

    static DoorEntry decode(std::span<const uint8_t, kSize> bytes);
    std::array<uint8_t, kSize> encode() const;
};

}  // namespace vlmr
