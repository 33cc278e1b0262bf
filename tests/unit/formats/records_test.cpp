// The configuration records and table entries are file formats: each field at its offset, little-endian,
// and every byte the board does not know written back as read.
#include <gtest/gtest.h>

#include <numeric>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/configrecord.h"
#include "formats/evententry.h"
#include "formats/eventrecord.h"
#include "formats/logtab.h"
#include "formats/modcfgrecord.h"
#include "formats/netblock.h"
#include "formats/nettab.h"
#include "formats/roomtab.h"

namespace vlmr {

namespace {

// Filler with a fixed pattern, so each run sees the same bytes. Since 7 is odd, i * 7 + 3 takes
// all 256 byte values before it repeats: 3, 10, 17 and so on. A field read or written at a nearby
// wrong offset therefore meets a different byte.
template <size_t N>
std::array<uint8_t, N> noise() {
    std::array<uint8_t, N> b{};
    for (size_t i = 0; i < N; ++i) b[i] = static_cast<uint8_t>(i * 7 + 3);
    return b;
}

// The text with its NUL at `off`; a field past the end of the record throws.
template <size_t N>
void putText(std::array<uint8_t, N>& b, size_t off, std::string_view s) {
    // The loop runs one past the text to write the NUL. The bound is the record's end and not the
    // field's, so a text has to fit its field or it spills into the next.
    for (size_t i = 0; i <= s.size(); ++i) b.at(off + i) = i < s.size() ? static_cast<uint8_t>(s[i]) : 0;
}

}  // namespace

// Numbers are given byte by byte, low byte first, so the test does not depend on the host's byte
// order. Bytes left as noise, such as 0x34C, must come back unchanged from decode and encode.
TEST(ConfigRecord, FieldsSitAtTheirOffsets) {
    auto b = noise<ConfigRecord::kSize>();
    b[0x001] = 0x34;
    b[0x002] = 0x12;  // callLogSize
    putText(b, 0x003, "vellnode");
    putText(b, 0x017, "The Vellmor Board");
    putText(b, 0x07B, "Sysop Sam");
    putText(b, 0x17F, "help");
    putText(b, 0x2FF, "-x");
    b[0x344] = 0x11;
    b[0x345] = 0x22;
    b[0x346] = 0x03;
    b[0x347] = 0xEE;
    b[0x348] = 0x2C;
    b[0x349] = 0x01;  // logSlots 300
    b[0x34A] = 0x32;
    b[0x34B] = 0x00;  // roomSlots 50
    b[0x34E] = 0xFF;
    b[0x350] = 0x10;
    b[0x351] = 0x27;  // lastRoomId 10000
    b[0x352] = 4;
    b[0x355] = 1;

    ConfigRecord c = ConfigRecord::decode(b);
    EXPECT_EQ(c.callLogSize, 0x1234);
    EXPECT_EQ(c.nodeName, "vellnode");
    EXPECT_EQ(c.systemName, "The Vellmor Board");
    EXPECT_EQ(c.sysopName, "Sysop Sam");
    EXPECT_EQ(c.helpDir, "help");
    EXPECT_EQ(c.faxArgs, "-x");
    EXPECT_EQ(c.flags, 0x11);
    EXPECT_EQ(c.flags2, 0x22);
    EXPECT_EQ(c.flags3, 0x03);
    EXPECT_EQ(c.logSlots, 300);
    EXPECT_EQ(c.roomSlots, 50);
    EXPECT_EQ(c.comPort, 0xFF);
    EXPECT_EQ(c.lastRoomId, 10000);
    EXPECT_EQ(c.eventCount, 4);
    EXPECT_EQ(c.redirectorKind, 1);
    EXPECT_EQ(c.encode(), b) << "a decoded record writes back every byte as read";

    // Changing fields after decode shows which bytes encode rebuilds: 0x0102 goes out as 02 01,
    // while the reserved byte keeps its EEh.
    c.logSlots = 0x0102;
    c.sysopName = "Al";
    auto out = c.encode();
    EXPECT_EQ(out[0x348], 0x02);
    EXPECT_EQ(out[0x349], 0x01);
    EXPECT_EQ(out[0x347], 0xEE) << "reserved byte kept";
    EXPECT_EQ(out[0x07B], 'A');
    EXPECT_EQ(out[0x07D], 0);
    // This last byte of the field held noise behind the old NUL (142 * 7 + 3 = 997, low byte E5h),
    // so a zero here can only come from encode clearing the tail.
    EXPECT_EQ(out[0x07B + 19], 0) << "a changed string leaves nothing of the old one behind";
    EXPECT_EQ(out[0x08F], b[0x08F]) << "the next field is untouched";
}

TEST(ModCfgRecord, FieldsSitAtTheirOffsets) {
    auto b = noise<ModCfgRecord::kSize>();
    putText(b, 0x000, "ATZ");
    putText(b, 0x054, "RING");
    putText(b, 0x064, "ATA");
    putText(b, 0x16E, "NMBR = ");
    // Result codes start at 0x1AA and take 44 bytes each: 40 of text, then the rate and the speed
    // index, two bytes apiece. Using entry 3 and not 0 also checks the stride: 0x1AA + 132 =
    // 0x22E.
    putText(b, 0x1AA + 44 * 3, "CONNECT 2400");
    b[0x1AA + 44 * 3 + 40] = 240;
    b[0x1AA + 44 * 3 + 41] = 0;
    b[0x1AA + 44 * 3 + 42] = 5;
    b[0x1AA + 44 * 3 + 43] = 0;
    b[0x5CA] = 0x00;
    b[0x5CB] = 0x0F;  // 3840
    b[0x5CC] = 2;
    b[0x5CF] = 30;  // 3 seconds before a transfer
    b[0x5D2] = 45;
    b[0x5D3] = 0x58;
    b[0x5D4] = 0x02;  // 600 tenths

    ModCfgRecord m = ModCfgRecord::decode(b);
    EXPECT_EQ(m.initString1, "ATZ");
    EXPECT_EQ(m.ringString, "RING");
    EXPECT_EQ(m.answerString, "ATA");
    EXPECT_EQ(m.callerIdPrefix, "NMBR = ");
    EXPECT_EQ(m.resultCodes[3].text, "CONNECT 2400");
    EXPECT_EQ(m.resultCodes[3].rate10, 240);
    EXPECT_EQ(m.resultCodes[3].speedIndex, 5);
    EXPECT_EQ(m.portRate10, 3840);
    EXPECT_EQ(m.ringsToAnswer, 2);
    EXPECT_EQ(m.answerTimeout, 45);
    EXPECT_EQ(m.idleTimeout, 600);
    EXPECT_EQ(m.readyWaitTenths(), 30);
    EXPECT_EQ(m.encode(), b);
    m.idleTimeout = 1;
    // The low byte was 58h, from 600 = 0x0258, so 01h shows the new value was written.
    EXPECT_EQ(m.encode()[0x5D3], 1);
}

TEST(ModCfgRecord, TheReadyWaitByte) {
    // 0, what a record made without the setting holds, is the usual 5 seconds; FFh is none.
    const std::vector<std::pair<uint8_t, uint16_t>> cases = {{0, 50}, {0xFF, 0}, {1, 1}, {50, 50}, {254, 254}};
    for (const auto& [stored, tenths] : cases) {
        auto b = noise<ModCfgRecord::kSize>();
        b[0x5CF] = stored;
        ModCfgRecord m = ModCfgRecord::decode(b);
        EXPECT_EQ(m.readyWaitTenths(), tenths) << int(stored);
        EXPECT_EQ(m.encode()[0x5CF], stored) << "written back as read";
        // Stored 0 is left out because it means the same as stored 50: both give 50 tenths, and
        // readyWaitByte can return just one of them. FFh goes both ways, with 0 tenths.
        if (stored != 0) { EXPECT_EQ(ModCfgRecord::readyWaitByte(tenths), stored) << tenths; }
    }
}

TEST(NetBlock, PollTableAndReservedTail) {
    auto b = noise<NetBlock::kSize>();
    b[0x00] = NET_ON | NET_NEWUSERPRIV;
    b[0x01] = 3;
    b[0x02] = 0;
    putText(b, 0x03, "spool/");
    b[0x43] = 2;
    // Entries start at 0x44 and are 10 bytes long with lastRun at +2, so entry 1 has it at 0x50;
    // 0x0BB8 is 3000.
    b[0x44 + 10 + 2] = 0xB8;
    b[0x44 + 10 + 3] = 0x0B;  // entry 1 lastRun 3000
    NetBlock n = NetBlock::decode(b);
    EXPECT_EQ(n.netFlags, NET_ON | NET_NEWUSERPRIV);
    EXPECT_EQ(n.nodeCount, 3);
    EXPECT_EQ(n.netSpoolDir, "spool/");
    EXPECT_EQ(n.pollEntries(), 2);
    EXPECT_EQ(n.netPollTable[1].lastRun, 3000);
    EXPECT_EQ(n.encode(), b);
    n.netPollTable[0].lastRun = 2000;
    auto out = n.encode();
    // Entry 0 has lastRun at 0x44 + 2 = 0x46, and 2000 is 0x07D0.
    EXPECT_EQ(out[0x46], 0xD0);
    EXPECT_EQ(out[0x47], 0x07);
    EXPECT_EQ(out[0x7F], b[0x7F]);

    b[0x43] = 0xFF;  // signed: -1 means none
    EXPECT_EQ(NetBlock::decode(b).pollEntries(), 0);
}

TEST(TableEntries, LayoutsPinnedWithRealBytes) {
    std::array<uint8_t, 5> lt{0x2A, 0x01, LT_INUSE | LT_KEEP, 0xAB, 0x3C};
    LogTabEntry l = LogTabEntry::decode(lt);
    EXPECT_EQ(l.logSlot, 0x012A);
    EXPECT_EQ(l.ltFlags, LT_INUSE | LT_KEEP);
    EXPECT_EQ(l.lastCallDay, 0x3CAB);
    std::array<uint8_t, 5> ltOut{};
    l.encode(ltOut);
    EXPECT_EQ(ltOut, lt);

    auto rt = noise<RoomTabEntry::kSize>();
    rt[0] = 0x07;
    rt[1] = 0x00;
    putText(rt, 2, "Lobby");
    rt[22] = 0x03;
    rt[23] = 0x80;
    rt[24] = 0x01;
    rt[25] = 0x02;
    rt[26] = 0x03;
    rt[27] = 0x04;
    rt[28] = 2;
    rt[29] = 1;
    RoomTabEntry r = RoomTabEntry::decode(rt);
    EXPECT_EQ(r.roomId, 7);
    EXPECT_EQ(r.name, "Lobby");
    EXPECT_EQ(r.flags, 0x8003);
    EXPECT_EQ(r.newestMsgNo, 0x04030201u);
    EXPECT_EQ(r.floor, 2);
    EXPECT_EQ(r.netRole, 1);
    // The output starts zeroed, so the noise in bytes 30 to 33 and behind the name's NUL can reach
    // it only through the decoded entry.
    std::array<uint8_t, RoomTabEntry::kSize> rtOut{};
    r.encode(rtOut);
    EXPECT_EQ(rtOut, rt);

    std::array<uint8_t, 4> ev{EVENT_NET | EVENT_PREEMPTIVE, 0x7F, 0x9F, 0x05};
    EventEntry e = EventEntry::decode(ev);
    EXPECT_EQ(e.flags, EVENT_NET | EVENT_PREEMPTIVE);
    EXPECT_EQ(e.days, 0x7F);
    // 0x059F is 1439 = 23 * 60 + 59, the last minute of a day counted from 0.
    EXPECT_EQ(e.time, 1439);

    auto nt = noise<NetTabEntry::kSize>();
    putText(nt, 2, "Farside");
    // Shared rooms start at 31 and take 9 bytes each, with the id at +4. Index 31 puts it at 31 +
    // 279 + 4 = 314, where a wrong entry size would show most.
    nt[31 + 9 * 31 + 4] = 0x22;
    nt[31 + 9 * 31 + 5] = 0x11;  // last shared room's id
    NetTabEntry n = NetTabEntry::decode(nt);
    EXPECT_EQ(n.name, "Farside");
    EXPECT_EQ(n.sharedRooms[31].roomId, 0x1122);
    std::array<uint8_t, NetTabEntry::kSize> ntOut{};
    n.encode(ntOut);
    EXPECT_EQ(ntOut, nt);
}

// A record of vlmrevnt.sys as the board reads it: number, exit code, network type, then the program,
// arguments and name fields at 4, 68 and 196.
TEST(EventDetail, FieldsSitAtTheirOffsets) {
    std::array<uint8_t, EventDetail::kSize> b{};
    b[0] = 0x39;
    b[1] = 0x30;  // number 12345
    b[2] = 5;     // exit code
    b[3] = 0x10;  // network type
    putText(b, 4, "/usr/local/bin/nightly");
    putText(b, 68, "--quiet ~HOME~");
    putText(b, 196, "The nightly run");
    EventDetail d = EventDetail::decode(b);
    EXPECT_EQ(d.number, 12345);
    EXPECT_EQ(d.exitCode, 5);
    EXPECT_EQ(d.networkType, 0x10);
    EXPECT_EQ(d.program, "/usr/local/bin/nightly");
    // Decode hands the ~HOME~ marker back as stored, without replacing it.
    EXPECT_EQ(d.arguments, "--quiet ~HOME~");
    EXPECT_EQ(d.name, "The nightly run");
    std::vector<uint8_t> out = d.encode();
    // Here encode returns a vector, so the array is copied into one for the compare.
    EXPECT_EQ(out, std::vector<uint8_t>(b.begin(), b.end()));
}

}  // namespace vlmr
