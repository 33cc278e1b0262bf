// `NodeRecord` (419 bytes): one system of the network, the record of slot n of vlmrnet.sys at n x 419.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "formats/nettab.h"

namespace vlmr {

constexpr uint16_t NODE_IN_USE = 0x0001;
constexpr uint16_t NODE_MAIL_WAITING = 0x0002;
constexpr uint16_t NODE_REQUESTS_WAITING = 0x0004;
constexpr uint16_t NODE_LOCAL = 0x0008;
constexpr uint16_t NODE_CALL_EVERY_SESSION = 0x0010;
constexpr uint16_t NODE_SENDS_WAITING = 0x0020;
constexpr uint16_t NODE_NEVER_CALL = 0x0040;
constexpr uint16_t NODE_DISABLED = 0x0080;
constexpr uint16_t NODE_ROUTED_MAIL_WAITING = 0x0100;
constexpr uint16_t NODE_NO_ROLE_REVERSAL = 0x2000;
constexpr uint16_t NODE_ONE_A_DAY = 0x4000;

struct NodeRecord {
    static constexpr size_t kSize = 419;

    std::array<uint8_t, kSize> raw{};

    std::string nodeId;         // 20
    std::string nodeName;       // 20
    std::string ourPassword;    // 20: presented to the node by the network program
    std::string theirPassword;  // 20: the node must present it
    uint16_t lastCallDay = 0;
    uint32_t nodeCounter = 0;
    uint16_t nodeFlags = 0;
    uint16_t maxSpeed = 0;     // units of 10 bps
    std::string accessString;  // 40
    std::array<SharedRoomItem, NetTabEntry::kSharedRooms> sharedRooms{};
    uint8_t nodeType = 0;

    static NodeRecord decode(std::span<const uint8_t> bytes);
    std::array<uint8_t, kSize> encode() const;
    // The entry of `nettab` that mirrors this record.
    NetTabEntry tableEntry() const;
};

// The letters and digits of `text`, in order.
std::string alnumOnly(std::string_view text);
// The 16-bit hash of a node id under which `nettab` finds it.
uint16_t idHashOf(std::string_view text);

}  // namespace vlmr
