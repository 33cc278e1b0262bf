// The packet codec on real bytes: a packet CrashMail's crashwrite made, read field by field and written
// back; packets cut short, zeroed or overlong refused whole; a point's address.
#include "net/ftnpacket.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/unit/net/ftnsamples.h"

namespace vlmr {

namespace {

std::span<const uint8_t> bytesOf(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

}  // namespace

TEST(FtnPacket, ReadsCrashwritesPacketFieldByField) {
    Packet p;
    ASSERT_TRUE(decodePacket(bytesOf(kCrashwritePacket), p).ok());
    const PacketHeader& h = p.header;
    EXPECT_EQ(h.orig.text(), "2:5020/1");
    EXPECT_EQ(h.dest.text(), "2:5020/2");
    EXPECT_EQ((std::array{h.year, h.month, h.day, h.hour, h.minute, h.second}), (std::array{2026, 12, 26, 1, 39, 55}));
    EXPECT_EQ(h.password, "secret");
    ASSERT_EQ(p.messages.size(), 1u);
    const PackedMessage& m = p.messages[0];
    EXPECT_EQ((std::array{m.origNet, m.origNode, m.destNet, m.destNode}), (std::array<uint16_t, 4>{5020, 1, 5020, 2}));
    EXPECT_EQ(m.dateTime, "26 Dec 26  01:39:55");
    EXPECT_EQ(m.toName, "Bob Baker");
    EXPECT_EQ(m.fromName, "Ann Admin");
    EXPECT_EQ(m.subject, "Greetings");
    EXPECT_EQ(m.text,
              "AREA:TESTAREA\r\x01MSGID: 2:5020/1.0 2f1aeb00\rHello there\rSecond line\r--- CrashWrite II/Linux "
              "1.7\r * Origin: My origin (2:5020/1.0)\r");
}

TEST(FtnPacket, WritesTheSameBytesButItsOwnProductRevision) {
    Packet p;
    ASSERT_TRUE(decodePacket(bytesOf(kCrashwritePacket), p).ok());
    std::string expected = kCrashwritePacket;
    expected[25] = '\0';  // crashwrite's revision 1.7; ours is 0.0 under the same "no code" product
    expected[43] = '\0';
    const std::vector<uint8_t> written = encodePacket(p);
    EXPECT_EQ(std::string(written.begin(), written.end()), expected);
}

// The date field is 19 characters and a NUL: one filled to all 20 reads as its first 19, as it is
// written back.
TEST(FtnPacket, ADateFieldWithoutItsNulReadsAsNineteenCharacters) {
    std::string full = kCrashwritePacket;
    ASSERT_EQ(full.substr(72, 20), std::string("26 Dec 26  01:39:55\0", 20));
    full[91] = 'X';
    Packet p;
    ASSERT_TRUE(decodePacket(bytesOf(full), p).ok());
    EXPECT_EQ(p.messages[0].dateTime, "26 Dec 26  01:39:55");
    EXPECT_EQ(p.messages[0].toName, "Bob Baker");
}

TEST(FtnPacket, RefusesAPacketThatIsNotWhole) {
    std::string overlongName = kCrashwritePacket;
    overlongName.replace(92, 9, std::string(60, 'x'));  // "Bob Baker" grown past 35 characters
    std::string typeOne = kCrashwritePacket;
    typeOne[18] = 1;
    std::string strayMessageType = kCrashwritePacket;
    strayMessageType[58] = 3;
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"header only", kCrashwritePacket.substr(0, 58)},
        {"cut in the message header", kCrashwritePacket.substr(0, 70)},
        {"cut in the text", kCrashwritePacket.substr(0, 200)},
        {"without the end of the packet", kCrashwritePacket.substr(0, 251)},
        {"zeroed", std::string(kCrashwritePacket.size(), '\0')},
        {"type 1", typeOne},
        {"a message of type 3", strayMessageType},
        {"a name longer than its field", overlongName},
    };
    for (const auto& c : cases) {
        Packet p;
        EXPECT_FALSE(decodePacket(bytesOf(c.bytes), p).ok()) << c.what;
    }
}

TEST(FtnPacket, APointsPacketCarriesItsNetInAuxNet) {
    Packet p;
    p.header.orig = *parseFtnAddress("2:5020/1.7");
    p.header.dest = *parseFtnAddress("2:5020/2");
    const std::vector<uint8_t> bytes = encodePacket(p);
    ASSERT_EQ(bytes.size(), kPacketHeaderSize + 2);
    EXPECT_EQ(bytes[20] | bytes[21] << 8, 0xFFFF);  // orig net -1
    EXPECT_EQ(bytes[38] | bytes[39] << 8, 5020);    // auxNet
    EXPECT_EQ(bytes[50] | bytes[51] << 8, 7);       // orig point
    Packet back;
    ASSERT_TRUE(decodePacket(bytes, back).ok());
    EXPECT_EQ(back.header.orig.text(), "2:5020/1.7");
}

}  // namespace vlmr
