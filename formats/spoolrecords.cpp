/*
 * Converts the file request and file send records between their fields and fixed-width strings. A
 * request holds four strings back to back, a send just one that fills the record. Neither keeps
 * the bytes it was read from, so encode starts from zeros.
 */
#include "formats/spoolrecords.h"

#include "formats/bytes.h"

namespace vlmr {

namespace {
// Each offset is the previous one plus that field's width: 20, 40 and 104. The last field then
// ends at 124, which the assertion ties to kSize.
constexpr size_t kFileAt = FileRequestRecord::kRoomField;
constexpr size_t kDirAt = kFileAt + FileRequestRecord::kFileField;
constexpr size_t kLocalAt = kDirAt + FileRequestRecord::kDirField;
static_assert(kLocalAt + FileRequestRecord::kLocalField == FileRequestRecord::kSize);
}  // namespace

FileRequestRecord FileRequestRecord::decode(std::span<const uint8_t> b) {
    return FileRequestRecord{le::getStr(b, 0, kRoomField), le::getStr(b, kFileAt, kFileField),
                             le::getStr(b, kDirAt, kDirField), le::getStr(b, kLocalAt, kLocalField)};
}

std::array<uint8_t, FileRequestRecord::kSize> FileRequestRecord::encode() const {
    std::array<uint8_t, kSize> b{};
    le::putStr(b, 0, kRoomField, roomName);
    le::putStr(b, kFileAt, kFileField, fileName);
    le::putStr(b, kDirAt, kDirField, localDir);
    le::putStr(b, kLocalAt, kLocalField, localName);
    return b;
}

FileSendRecord FileSendRecord::decode(std::span<const uint8_t> b) { return FileSendRecord{le::getStr(b, 0, kSize)}; }

std::array<uint8_t, FileSendRecord::kSize> FileSendRecord::encode() const {
    std::array<uint8_t, kSize> b{};
    le::putStr(b, 0, kSize, fileSpec);
    return b;
}

}  // namespace vlmr
