/*
 * Turns an FTN address into text and back. The parser eats its input from the front: takeNumber()
 * and takeChar() shorten the view on success and leave it alone on failure, so an optional part
 * can be tried and skipped, and whatever remains at the end makes the address invalid.
 */
#include "netdata/ftnaddress.h"

#include <charconv>

namespace vlmr {

namespace {

// Reads a decimal number of 1 to 5 digits up to 65535 from the front of `text`, which loses it.
std::optional<uint16_t> takeNumber(std::string_view& text) {
    size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
    // Five digits at most keep the value within unsigned, so from_chars cannot overflow: 99999 is
    // read and then refused by the range check, 000001 is refused here.
    if (digits == 0 || digits > 5) return std::nullopt;
    unsigned value = 0;
    std::from_chars(text.data(), text.data() + digits, value);
    if (value > 65535) return std::nullopt;
    text.remove_prefix(digits);
    return static_cast<uint16_t>(value);
}

bool takeChar(std::string_view& text, char c) {
    if (text.empty() || text.front() != c) return false;
    text.remove_prefix(1);
    return true;
}

bool domainCharOk(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.';
}

}  // namespace

std::string FtnAddress::text4d() const {
    std::string s = std::to_string(zone) + ":" + std::to_string(net) + "/" + std::to_string(node);
    if (point != 0) s += "." + std::to_string(point);
    return s;
}

std::string FtnAddress::text() const { return domain.empty() ? text4d() : text4d() + "@" + domain; }

bool FtnAddress::sameNode(const FtnAddress& other) const {
    return zone == other.zone && net == other.net && node == other.node && point == other.point;
}

std::optional<FtnAddress> parseFtnAddress(std::string_view text) {
    FtnAddress a;
    auto zone = takeNumber(text);
    if (!zone || *zone == 0 || !takeChar(text, ':')) return std::nullopt;
    auto net = takeNumber(text);
    if (!net || !takeChar(text, '/')) return std::nullopt;
    auto node = takeNumber(text);
    if (!node) return std::nullopt;
    a.zone = *zone;
    a.net = *net;
    a.node = *node;
    // A dot promises a point: "2:292/854." is refused, while "2:292/854.0" is accepted and equals
    // "2:292/854".
    if (takeChar(text, '.')) {
        auto point = takeNumber(text);
        if (!point) return std::nullopt;
        a.point = *point;
    }
    if (takeChar(text, '@')) {
        if (text.empty() || text.size() > 40) return std::nullopt;
        for (char c : text)
            if (!domainCharOk(c)) return std::nullopt;
        a.domain = std::string(text);
        // Emptied so that the check for trailing text passes.
        text = {};
    }
    if (!text.empty()) return std::nullopt;
    return a;
}

}  // namespace vlmr
