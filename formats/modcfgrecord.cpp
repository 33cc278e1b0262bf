/*
 * Converts the modem configuration between its stored record and a struct. decode copies the whole
 * record into raw before it picks out the fields, and encode lays raw down first and writes the
 * fields over it, so bytes that belong to no field survive a load and save. The two must list the
 * same offsets and widths. The ready wait is held as its stored byte, and two helpers translate
 * between that byte and tenths of a second.
 */
#include "formats/modcfgrecord.h"

#include "formats/bytes.h"

namespace vlmr {

namespace {
// The 24 entries of 44 bytes run from 0x1AA (426) to 426 + 1056 = 1482, which is 0x5CA, where
// portRate10 begins; a larger entry or count would run into it.
constexpr size_t kResultCodesAt = 0x1AA;
constexpr size_t kResultCodeSize = 44;
}  // namespace

ModCfgRecord ModCfgRecord::decode(std::span<const uint8_t, kSize> b) {
    ModCfgRecord m;
    std::copy(b.begin(), b.end(), m.raw.begin());
    m.initString1 = le::getStr(b, 0x000, 42);
    m.initString2 = le::getStr(b, 0x02A, 42);
    m.ringString = le::getStr(b, 0x054, 16);
    m.answerString = le::getStr(b, 0x064, 16);
    m.offHookString = le::getStr(b, 0x074, 8);
    m.onHookString = le::getStr(b, 0x07C, 8);
    m.zmodemSendFormat = le::getStr(b, 0x084, 64);
    m.zmodemReceiveFormat = le::getStr(b, 0x0C4, 64);
    m.zmodemBatchFormat = le::getStr(b, 0x104, 64);
    m.faxResultString = le::getStr(b, 0x144, 42);
    m.callerIdPrefix = le::getStr(b, 0x16E, 60);
    for (size_t i = 0; i < kResultCodes; ++i) {
        // Within an entry the text takes bytes 0 to 39, the rate 40 and 41, the speed index 42 and
        // 43. Entry 1 thus starts at 426 + 44 = 470.
        size_t at = kResultCodesAt + i * kResultCodeSize;
        m.resultCodes[i].text = le::getStr(b, at, 40);
        m.resultCodes[i].rate10 = le::get16(b, at + 40);
        m.resultCodes[i].speedIndex = le::get16(b, at + 42);
    }
    m.portRate10 = le::get16(b, 0x5CA);
    m.ringsToAnswer = le::get8(b, 0x5CC);
    m.initDelay1 = le::get8(b, 0x5CD);
    m.connectSettleDelay = le::get8(b, 0x5CE);
    m.readyWait = le::get8(b, 0x5CF);
    m.initDelay2 = le::get8(b, 0x5D0);
    m.charPacing = le::get8(b, 0x5D1);
    m.answerTimeout = le::get8(b, 0x5D2);
    m.idleTimeout = le::get16(b, 0x5D3);
    return m;
}

void ModCfgRecord::encode(std::span<uint8_t, kSize> b) const {
    // This copy has to come first, since it covers the whole record and would undo any field
    // written before it.
    std::copy(raw.begin(), raw.end(), b.begin());
    le::putStr(b, 0x000, 42, initString1);
    le::putStr(b, 0x02A, 42, initString2);
    le::putStr(b, 0x054, 16, ringString);
    le::putStr(b, 0x064, 16, answerString);
    le::putStr(b, 0x074, 8, offHookString);
    le::putStr(b, 0x07C, 8, onHookString);
    le::putStr(b, 0x084, 64, zmodemSendFormat);
    le::putStr(b, 0x0C4, 64, zmodemReceiveFormat);
    le::putStr(b, 0x104, 64, zmodemBatchFormat);
    le::putStr(b, 0x144, 42, faxResultString);
    le::putStr(b, 0x16E, 60, callerIdPrefix);
    for (size_t i = 0; i < kResultCodes; ++i) {
        size_t at = kResultCodesAt + i * kResultCodeSize;
        le::putStr(b, at, 40, resultCodes[i].text);
        le::put16(b, at + 40, resultCodes[i].rate10);
        le::put16(b, at + 42, resultCodes[i].speedIndex);
    }
    le::put16(b, 0x5CA, portRate10);
    le::put8(b, 0x5CC, ringsToAnswer);
    le::put8(b, 0x5CD, initDelay1);
    le::put8(b, 0x5CE, connectSettleDelay);
    le::put8(b, 0x5CF, readyWait);
    le::put8(b, 0x5D0, initDelay2);
    le::put8(b, 0x5D1, charPacing);
    le::put8(b, 0x5D2, answerTimeout);
    le::put16(b, 0x5D3, idleTimeout);
}

// Two byte values are special: 0 gives 50 tenths and 0xFF gives 0. Any other is the wait itself,
// so 30 means 3 seconds.
uint16_t ModCfgRecord::readyWaitTenths() const {
    if (readyWait == 0) return kUsualReadyWaitTenths;
    return readyWait == kNoReadyWait ? 0 : readyWait;
}

// No wait cannot be stored as 0, which reads back as the usual 5 seconds. The range ends at 254
// because 255 is the mark for no wait.
uint8_t ModCfgRecord::readyWaitByte(uint16_t tenths) {
    return tenths == 0 ? kNoReadyWait : static_cast<uint8_t>(tenths);
}

std::array<uint8_t, ModCfgRecord::kSize> ModCfgRecord::encode() const {
    std::array<uint8_t, kSize> out{};
    encode(out);
    return out;
}

}  // namespace vlmr
