/*
 * Converts a 132-byte archiver record to three strings and back; encoding lays the strings over
 * the bytes kept at decoding, so an unedited record comes back byte for byte.
 */
#include "formats/archiverentry.h"

#include <algorithm>

#include "formats/bytes.h"

namespace vlmr {

ArchiverEntry ArchiverEntry::decode(std::span<const uint8_t, kSize> bytes) {
    ArchiverEntry e;
    std::copy(bytes.begin(), bytes.end(), e.raw.begin());
    e.extension = le::getStr(bytes, 0, 4);
    e.command = le::getStr(bytes, 4, 64);
    e.argTemplate = le::getStr(bytes, 68, 64);
    return e;
}

std::array<uint8_t, ArchiverEntry::kSize> ArchiverEntry::encode() const {
    std::array<uint8_t, kSize> b = raw;
    le::putStr(b, 0, 4, extension);
    le::putStr(b, 4, 64, command);
    // 68 + 64 = 132: this field ends with the record.
    le::putStr(b, 68, 64, argTemplate);
    return b;
}

}  // namespace vlmr
