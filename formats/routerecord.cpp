/*
 * Converts a mail route to and from two adjacent 20-byte ID fields, the destination first; encode
 * starts from a zeroed buffer.
 */
#include "formats/routerecord.h"

#include "formats/bytes.h"

namespace vlmr {

RouteRecord RouteRecord::decode(std::span<const uint8_t> b) {
    return RouteRecord{le::getStr(b, 0, kIdField), le::getStr(b, kIdField, kIdField)};
}

std::array<uint8_t, RouteRecord::kSize> RouteRecord::encode() const {
    std::array<uint8_t, kSize> b{};
    le::putStr(b, 0, kIdField, destination);
    le::putStr(b, kIdField, kIdField, via);
    return b;
}

}  // namespace vlmr
