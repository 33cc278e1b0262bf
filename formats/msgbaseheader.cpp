/*
 * Reads and writes the header of a message ring file and checks that its numbers can be true.
 * Decoding accepts any values, so validateBaseHeader is the separate step that tells whether the
 * positions lie inside the ring. Bytes 0 to 2 have no field and pass through raw.
 */
#include "formats/msgbaseheader.h"

#include <fmt/format.h>

#include "formats/bytes.h"
#include "formats/msgringformat.h"

namespace vlmr {

MsgBaseHeader MsgBaseHeader::decode(std::span<const uint8_t, kSize> bytes) {
    MsgBaseHeader h;
    std::copy(bytes.begin(), bytes.end(), h.raw.begin());
    h.ringSectors = le::get16(bytes, 3);
    h.writeOffset = le::get16(bytes, 5);
    h.writeSector = le::get16(bytes, 7);
    h.lowestMsgNo = le::get32(bytes, 9);
    h.highestMsgNo = le::get32(bytes, 13);
    return h;
}

void MsgBaseHeader::encode(std::span<uint8_t, kSize> bytes) const {
    std::copy(raw.begin(), raw.end(), bytes.begin());
    le::put16(bytes, 3, ringSectors);
    le::put16(bytes, 5, writeOffset);
    le::put16(bytes, 7, writeSector);
    le::put32(bytes, 9, lowestMsgNo);
    le::put32(bytes, 13, highestMsgNo);
}

std::array<uint8_t, MsgBaseHeader::kSize> MsgBaseHeader::encode() const {
    std::array<uint8_t, kSize> out{};
    encode(out);
    return out;
}

// The checks run in order and the first that fails is reported; an empty ring is ruled out before
// the write sector is compared with its size.
Status validateBaseHeader(const MsgBaseHeader& h, int64_t fileSize) {
    if (h.ringSectors == 0) return Status::error("the ring has no sectors");
    if (h.writeSector >= h.ringSectors)
        return Status::error(
            fmt::format("write sector {} lies outside the ring of {} sectors", h.writeSector, h.ringSectors));
    if (h.writeOffset >= kMsgSectorSize)
        return Status::error(fmt::format("write offset {} lies outside its sector", h.writeOffset));
    if (h.lowestMsgNo == 0) return Status::error("the oldest message number is 0");
    // The oldest number may be one above the newest, as with 1 and 0, where no message is left.
    // The ull widens the sum to 64 bits, so a newest number of 0xFFFFFFFF does not wrap to 0.
    if (h.lowestMsgNo > h.highestMsgNo + 1ull)
        return Status::error(
            fmt::format("the oldest message {} is newer than the newest {}", h.lowestMsgNo, h.highestMsgNo));
    // A ring of 100 sectors needs 1024 + 128 * 100 = 13824 bytes. A longer file passes, and a
    // negative size skips the check.
    int64_t needed = static_cast<int64_t>(kRingStart + kMsgSectorSize * h.ringSectors);
    if (fileSize >= 0 && fileSize < needed)
        return Status::error(
            fmt::format("the file holds {} bytes, its ring of {} sectors needs {}", fileSize, h.ringSectors, needed));
    return {};
}

}  // namespace vlmr
