/*
 * Converts the call log's header and its records between bytes and fields. A record is encoded
 * over the bytes it was decoded from, while the header keeps no such copy, as its two fields fill
 * all 6 bytes.
 */
#include "formats/calllogrecord.h"

#include "formats/bytes.h"

namespace vlmr {

CallLogHeader CallLogHeader::decode(std::span<const uint8_t, kCallLogHeaderSize> bytes) {
    CallLogHeader h;
    h.nextSlot = le::get16(bytes, 0);
    // Most significant byte first, unlike the slot before it, so le::get32 would not do: 00 00 01
    // 02 gives 258.
    h.callerNumber = (uint32_t{bytes[2]} << 24) | (uint32_t{bytes[3]} << 16) | (uint32_t{bytes[4]} << 8) | bytes[5];
    return h;
}

std::array<uint8_t, kCallLogHeaderSize> CallLogHeader::encode() const {
    std::array<uint8_t, kCallLogHeaderSize> out{};
    le::put16(out, 0, nextSlot);
    for (int i = 0; i < 4; ++i) out[2 + i] = static_cast<uint8_t>(callerNumber >> (24 - 8 * i));
    return out;
}

CallLogRecord CallLogRecord::decode(std::span<const uint8_t, kSize> bytes) {
    CallLogRecord r;
    std::copy(bytes.begin(), bytes.end(), r.raw.begin());
    r.code = bytes[0];
    r.year = bytes[1];
    r.month = bytes[2];
    r.day = bytes[3];
    r.hour = bytes[4];
    r.minute = bytes[5];
    r.speed = le::get16(bytes, 6);
    r.text = le::getStr(bytes, 8, 20);
    return r;
}

void CallLogRecord::encode(std::span<uint8_t, kSize> bytes) const {
    // Must come before the fields: putStr compares the text with the bytes already in place.
    std::copy(raw.begin(), raw.end(), bytes.begin());
    bytes[0] = code;
    bytes[1] = year;
    bytes[2] = month;
    bytes[3] = day;
    bytes[4] = hour;
    bytes[5] = minute;
    le::put16(bytes, 6, speed);
    le::putStr(bytes, 8, 20, text);
}

std::array<uint8_t, CallLogRecord::kSize> CallLogRecord::encode() const {
    std::array<uint8_t, kSize> out{};
    encode(out);
    return out;
}

}  // namespace vlmr
