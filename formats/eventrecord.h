// `EventRecord` (260 bytes): the long part of a timed event, one record of vlmrevnt.sys; record n
// belongs to entry n of `eventtab`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vlmr {

constexpr const char* kEventFile = "vlmrevnt.sys";

struct EventDetail {
    static constexpr size_t kSize = 260;
    uint16_t number = 0;      // 0
    uint8_t exitCode = 0;     // 2
    uint8_t networkType = 0;  // 3
    std::string program;      // 4, 64
    std::string arguments;    // 68, 128
    std::string name;         // 196, 64

    static EventDetail decode(std::span<const uint8_t> b);
    std::vector<uint8_t> encode() const;
};

}  // namespace vlmr
