#include "core/password.h"

#include <sodium.h>

#include <array>
#include <cstdint>
#include <cstring>

#include "core/exit.h"
#include "core/stringutil.h"

namespace vlmr {

namespace {

// Hash parameters of the '$' marker. They are part of every stored hash, so they never change; other
// parameters would take another marker character.
constexpr char kMarker = '$';
constexpr unsigned long long kOpsLimit = 2;  // libsodium's "interactive" limits
constexpr size_t kMemLimit = 64u * 1024u * 1024u;
constexpr size_t kSaltBytes = 6;  // 48 bits: 8 characters
constexpr size_t kSaltChars = 8;
constexpr size_t kHashBits = 60;  // 10 characters
constexpr size_t kHashChars = 10;
static_assert(1 + kSaltChars + kHashChars == kPasswordFieldChars);

// Argon2id wants a 16-byte salt: a fixed prefix that names this use, then the stored random bytes.
constexpr char kSaltPrefix[] = "vlmr-pw-v1";
static_assert(sizeof kSaltPrefix - 1 + kSaltBytes == crypto_pwhash_SALTBYTES);

constexpr char kAlphabet[] = "./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

int alphabetIndex(char c) {
    const char* p = std::strchr(kAlphabet, c);
    return (c != 0 && p != nullptr) ? static_cast<int>(p - kAlphabet) : -1;
}

// The first `bits` bits of `bytes` (most significant bit first), six bits a character.
std::string encodeBits(const uint8_t* bytes, size_t bits) {
    std::string out;
    for (size_t pos = 0; pos < bits; pos += 6) {
        int v = 0;
        for (size_t i = pos; i < pos + 6; ++i) {
            int bit = i < bits ? (bytes[i / 8] >> (7 - i % 8)) & 1 : 0;
            v = (v << 1) | bit;
        }
        out += kAlphabet[v];
    }
    return out;
}

// The 8 salt characters back to their 6 bytes; false for a character outside the alphabet.
bool decodeSalt(std::string_view chars, std::array<uint8_t, kSaltBytes>& salt) {
    salt.fill(0);
    for (size_t c = 0; c < kSaltChars; ++c) {
        int v = alphabetIndex(chars[c]);
        if (v < 0) return false;
        for (int j = 5; j >= 0; --j) {
            size_t bit = c * 6 + static_cast<size_t>(5 - j);
            if ((v >> j) & 1) salt[bit / 8] = static_cast<uint8_t>(salt[bit / 8] | (0x80 >> (bit % 8)));
        }
    }
    return true;
}

// The 10 characters of the key derived from the lower-cased password and the salt.
std::string derive(std::string_view clear, const std::array<uint8_t, kSaltBytes>& salt) {
    if (sodium_init() < 0) crash(CRASH_NO_MEMORY);
    std::string folded = toLowerAscii(clear);
    std::array<uint8_t, crypto_pwhash_SALTBYTES> fullSalt{};
    std::memcpy(fullSalt.data(), kSaltPrefix, sizeof kSaltPrefix - 1);
    std::memcpy(fullSalt.data() + sizeof kSaltPrefix - 1, salt.data(), kSaltBytes);
    std::array<uint8_t, crypto_pwhash_BYTES_MIN> key{};
    if (crypto_pwhash(key.data(), key.size(), folded.data(), folded.size(), fullSalt.data(), kOpsLimit, kMemLimit,
                      crypto_pwhash_ALG_ARGON2ID13) != 0)
        crash(CRASH_NO_MEMORY);  // out of memory
    sodium_memzero(folded.data(), folded.size());
    std::string out = encodeBits(key.data(), kHashBits);
    sodium_memzero(key.data(), key.size());
    return out;
}

}  // namespace

bool isPasswordHash(std::string_view stored) {
    if (stored.size() != kPasswordFieldChars || stored[0] != kMarker) return false;
    for (char c : stored.substr(1))
        if (alphabetIndex(c) < 0) return false;
    return true;
}

std::string hashPassword(std::string_view clear) {
    if (clear.empty()) return {};
    if (sodium_init() < 0) crash(CRASH_NO_MEMORY);
    std::array<uint8_t, kSaltBytes> salt{};
    randombytes_buf(salt.data(), salt.size());
    return kMarker + encodeBits(salt.data(), kSaltBytes * 8) + derive(clear, salt);
}

PasswordCheck checkPassword(std::string_view stored, std::string_view typed) {
    if (stored.empty()) return {typed.empty(), false};
    if (isPasswordHash(stored)) {
        std::array<uint8_t, kSaltBytes> salt{};
        decodeSalt(stored.substr(1, kSaltChars), salt);
        std::string want = derive(typed, salt);
        bool same = sodium_memcmp(want.data(), stored.data() + 1 + kSaltChars, kHashChars) == 0;
        return {same, false};
    }
    bool same = equalsIgnoreCase(stored, typed);
    return {same, same};
}

bool passwordOk(std::string_view password) {
    bool letter = false, digit = false;
    for (char c : password) {
        letter |= (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        digit |= c >= '0' && c <= '9';
    }
    return password.size() >= 6 && password.size() <= kPasswordFieldChars && letter && digit;
}

}  // namespace vlmr
