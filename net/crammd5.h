// CRAM-MD5 for binkp: the answering side offers a random challenge ("OPT CRAM-MD5-<hex>" in an
// M_NUL), the calling side proves the password with "CRAM-MD5-<hex of HMAC-MD5(password, challenge)>"
// in its M_PWD, and the password itself never crosses the wire.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vlmr {

constexpr std::string_view kCramOption = "CRAM-MD5-";

// `size` random bytes from the system's generator (empty when it fails).
std::vector<uint8_t> cramChallenge(size_t size = 16);
std::string hexText(const std::vector<uint8_t>& bytes);
// The bytes of an even-length hex text; nothing for anything else.
std::optional<std::vector<uint8_t>> hexBytes(std::string_view hex);

// "CRAM-MD5-" and the lower-case hex digest: what the caller sends as its M_PWD.
std::string cramResponse(std::string_view password, const std::vector<uint8_t>& challenge);
// Whether `response` (an M_PWD text) proves `password` for `challenge`; compared in constant time.
bool cramResponseMatches(std::string_view response, std::string_view password, const std::vector<uint8_t>& challenge);

// The challenge of an "OPT ..." text that offers CRAM-MD5 (with the MD5 digest), else nothing.
std::optional<std::vector<uint8_t>> cramChallengeOffered(std::string_view optText);

}  // namespace vlmr
