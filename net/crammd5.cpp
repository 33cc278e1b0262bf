/*
 * Makes and checks the CRAM-MD5 proof of a password. The answering side draws random bytes and
 * offers them as hex, the calling side finds them among the options and returns a keyed digest of
 * them, and the answering side computes the same digest and compares. No state is kept here, so
 * the answering side must hold on to its challenge until the response arrives.
 */
#include "net/crammd5.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

namespace vlmr {

// Empty when the random generator fails, which callers must take as having no challenge.
std::vector<uint8_t> cramChallenge(size_t size) {
    std::vector<uint8_t> bytes(size);
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) return {};
    return bytes;
}

std::string hexText(const std::vector<uint8_t>& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

// Either case is read: "4F" gives 4 << 4 | 15, which is 79. Empty text, an odd length or any other
// character gives nothing, so a result holds at least one byte.
std::optional<std::vector<uint8_t>> hexBytes(std::string_view hex) {
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    if (hex.empty() || hex.size() % 2 != 0) return std::nullopt;
    std::vector<uint8_t> out;
    for (size_t i = 0; i < hex.size(); i += 2) {
        int hi = digit(hex[i]), lo = digit(hex[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(static_cast<uint8_t>(hi << 4 | lo));
    }
    return out;
}

// The password is the key and the challenge's raw bytes, not their hex, are the message. The 16
// bytes of MD5 become 32 digits after the prefix.
std::string cramResponse(std::string_view password, const std::vector<uint8_t>& challenge) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_md5(), password.data(), static_cast<int>(password.size()), challenge.data(), challenge.size(), digest,
         &length);
    return std::string(kCramOption) + hexText(std::vector<uint8_t>(digest, digest + length));
}

bool cramResponseMatches(std::string_view response, std::string_view password, const std::vector<uint8_t>& challenge) {
    std::string expected = cramResponse(password, challenge);
    // The comparison below reads expected.size() bytes of both texts, so the lengths must agree
    // first.
    if (response.size() != expected.size()) return false;
    std::string given(response);
    // The peer may write its digits in capitals while ours are lower case: 'A' is 65, and 97 is
    // 'a'. The prefix is left as it came.
    for (size_t i = kCramOption.size(); i < given.size(); ++i)
        if (given[i] >= 'A' && given[i] <= 'F') given[i] = static_cast<char>(given[i] + 32);
    return given.compare(0, kCramOption.size(), kCramOption) == 0 &&
           CRYPTO_memcmp(given.data(), expected.data(), expected.size()) == 0;
}

std::optional<std::vector<uint8_t>> cramChallengeOffered(std::string_view optText) {
    // "OPT NR CRAM-MD5-<hex>": the options are words; CRAM-MD5 may name several digests, MD5 among
    // them ("CRAM-SHA1/MD5-..."), only plain MD5 is spoken here.
    size_t pos = 0;
    while (pos < optText.size()) {
        size_t end = optText.find(' ', pos);
        if (end == std::string_view::npos) end = optText.size();
        std::string_view word = optText.substr(pos, end - pos);
        // The first word with the prefix decides: if its hex is bad, later words are not tried.
        if (word.starts_with(kCramOption)) return hexBytes(word.substr(kCramOption.size()));
        pos = end + 1;
    }
    return std::nullopt;
}

}  // namespace vlmr
