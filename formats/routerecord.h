// `RouteRecord` (40 bytes): one route of the mail routing table mailrout.sys, which holds nothing but
// these records, in file order: mail for the node whose ID is `destination` goes through the node
// whose ID is `via`.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace vlmr {

struct RouteRecord {
    static constexpr size_t kSize = 40;
    static constexpr size_t kIdField = 20;  // each ID NUL-terminated, padded with zeros

    std::string destination;  // empty: a deleted entry, kept in memory until the table is written
    std::string via;

    static RouteRecord decode(std::span<const uint8_t> bytes);
    std::array<uint8_t, kSize> encode() const;
    bool operator==(const RouteRecord&) const = default;
};

}  // namespace vlmr
