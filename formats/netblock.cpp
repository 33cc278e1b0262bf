/*
 * Converts the network settings block between its 128 stored bytes and a struct, including the
 * poll schedule. Both directions handle the six slots whatever the count says, so entries beyond
 * it are not lost; pollEntries gives the number that are in use.
 */
#include "formats/netblock.h"

#include "formats/bytes.h"

namespace vlmr {

namespace {
// The table follows the count byte at 0x43, and six entries of 10 bytes from 68 end exactly at
// 128, so the block has no room for a seventh.
constexpr size_t kPollAt = 0x44;
constexpr size_t kPollSize = 10;
}  // namespace

// A count of 9 gives 6 and a stored 0xFF, which decodes as -1, gives 0, so the result is a valid
// bound for netPollTable.
int NetBlock::pollEntries() const {
    if (netPollCount <= 0) return 0;
    return netPollCount > static_cast<int>(kPollSlots) ? static_cast<int>(kPollSlots) : netPollCount;
}

NetBlock NetBlock::decode(std::span<const uint8_t, kSize> b) {
    NetBlock n;
    std::copy(b.begin(), b.end(), n.raw.begin());
    n.netFlags = le::get8(b, 0x00);
    n.nodeCount = le::get16(b, 0x01);
    n.netSpoolDir = le::getStr(b, 0x03, 64);
    n.netPollCount = static_cast<int8_t>(le::get8(b, 0x43));
    // All six slots are decoded; those past netPollCount are written back unchanged.
    for (size_t i = 0; i < kPollSlots; ++i) {
        size_t at = kPollAt + i * kPollSize;
        NetPollEntry& e = n.netPollTable[i];
        e.days = le::get8(b, at);
        e.interval = static_cast<int8_t>(le::get8(b, at + 1));
        e.lastRun = le::get16(b, at + 2);
        e.windowStart = le::get16(b, at + 4);
        e.windowEnd = le::get16(b, at + 6);
        e.kinds = le::get8(b, at + 8);
        e.networkType = le::get8(b, at + 9);
    }
    return n;
}

void NetBlock::encode(std::span<uint8_t, kSize> b) const {
    // The old bytes go down first so that the fields written below replace them.
    std::copy(raw.begin(), raw.end(), b.begin());
    le::put8(b, 0x00, netFlags);
    le::put16(b, 0x01, nodeCount);
    le::putStr(b, 0x03, 64, netSpoolDir);
    // The count is stored as it stands, not clamped, so a value outside 0 to 6 survives a load and
    // save.
    le::put8(b, 0x43, static_cast<uint8_t>(netPollCount));
    for (size_t i = 0; i < kPollSlots; ++i) {
        size_t at = kPollAt + i * kPollSize;
        const NetPollEntry& e = netPollTable[i];
        le::put8(b, at, e.days);
        le::put8(b, at + 1, static_cast<uint8_t>(e.interval));
        le::put16(b, at + 2, e.lastRun);
        le::put16(b, at + 4, e.windowStart);
        le::put16(b, at + 6, e.windowEnd);
        le::put8(b, at + 8, e.kinds);
        le::put8(b, at + 9, e.networkType);
    }
}

std::array<uint8_t, NetBlock::kSize> NetBlock::encode() const {
    std::array<uint8_t, kSize> out{};
    encode(out);
    return out;
}

}  // namespace vlmr
