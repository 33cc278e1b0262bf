// `RegistrationRecord` (150 bytes): record n of regisdat.sys holds the personal data of log slot n.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "formats/bytes.h"

namespace vlmr {

constexpr const char* kRegistrationDataFile = "regisdat.sys";

struct RegistrationRecord {
    static constexpr size_t kSize = 150;
    // The fields in stored order: offset and width (with the NUL).
    static constexpr size_t kFields = 7;
    static constexpr std::array<size_t, kFields> kOffset = {0, 14, 16, 34, 76, 118, 134};
    static constexpr std::array<size_t, kFields> kWidth = {14, 2, 18, 42, 42, 16, 16};

    std::array<uint8_t, kSize> raw{};  // bytes behind each NUL are written back as read
    // first name, middle initial, last name, address, city/state/zip, phone 1, phone 2
    std::array<std::string, kFields> field;

    static RegistrationRecord decode(std::span<const uint8_t> b) {
        RegistrationRecord r;
        std::copy(b.begin(), b.begin() + kSize, r.raw.begin());
        for (size_t i = 0; i < kFields; ++i) r.field[i] = le::getStr(b, kOffset[i], kWidth[i]);
        return r;
    }
    std::array<uint8_t, kSize> encode() const {
        std::array<uint8_t, kSize> b = raw;
        for (size_t i = 0; i < kFields; ++i) le::putStr(b, kOffset[i], kWidth[i], field[i]);
        return b;
    }
};

}  // namespace vlmr
