// A FidoNet-technology address, zone:net/node.point with an optional @domain, as the network program's
// settings, its packets and its sessions carry it.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vlmr {

struct FtnAddress {
    uint16_t zone = 0;
    uint16_t net = 0;
    uint16_t node = 0;
    uint16_t point = 0;
    std::string domain;  // empty when none was given

    // "2:292/854", with ".P" only for a point and "@domain" only when there is one.
    std::string text() const;
    // The same without the domain: the 4D address packets and kludge lines carry.
    std::string text4d() const;

    // Equal in zone, net, node and point; the domain is ignored (many peers leave it out).
    bool sameNode(const FtnAddress& other) const;
    auto operator<=>(const FtnAddress&) const = default;
};

// "Z:N/F", "Z:N/F.P", either with "@domain"; each number 0..65535, the zone at least 1. Anything
// else (blanks, a missing part, a sign, trailing text) is no address.
std::optional<FtnAddress> parseFtnAddress(std::string_view text);

}  // namespace vlmr
