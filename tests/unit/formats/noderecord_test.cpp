/*
 * Pins the byte layout of a network node's record by decoding a hand-built buffer and encoding it
 * back, then checks the table entry derived from it and the id hash that entry carries.
 */
#include <gtest/gtest.h>

#include "formats/noderecord.h"

namespace vlmr {

TEST(NodeRecord, FieldsAtTheirOffsetsAndWrittenBackAsRead) {
    std::array<uint8_t, NodeRecord::kSize> b{};
    // Nonzero filler sits behind each NUL and in the unset bytes, so the final compare fails if
    // encode drops what decode did not interpret.
    for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(0x80 | (i % 61));
    const char id[] = "US 123 4567";
    std::copy(id, id + sizeof id, b.begin());
    const char name[] = "Farside";
    std::copy(name, name + sizeof name, b.begin() + 20);
    b[80] = 0x10;
    b[81] = 0x27;  // lastCallDay 10000
    b[82] = 1;
    b[83] = 0;
    b[84] = 0;
    b[85] = 0;  // nodeCounter 1
    b[86] = NODE_IN_USE | NODE_LOCAL;
    b[87] = 0x40;  // + NODE_ONE_A_DAY
    b[130 + 4] = 0x05;
    b[130 + 5] = 0x00;  // shared room 0: roomId 5
    b[418] = 1;
    NodeRecord n = NodeRecord::decode(b);
    EXPECT_EQ(n.nodeId, "US 123 4567");
    EXPECT_EQ(n.nodeName, "Farside");
    EXPECT_EQ(n.lastCallDay, 10000);
    EXPECT_EQ(n.nodeCounter, 1u);
    EXPECT_EQ(n.nodeFlags, NODE_IN_USE | NODE_LOCAL | NODE_ONE_A_DAY);
    EXPECT_EQ(n.sharedRooms[0].roomId, 5);
    EXPECT_EQ(n.nodeType, 1);
    EXPECT_EQ(n.encode(), b);

    NetTabEntry e = n.tableEntry();
    EXPECT_EQ(e.name, "Farside");
    EXPECT_EQ(e.nodeFlags, n.nodeFlags);
    EXPECT_EQ(e.sharedRooms[0].roomId, 5);
    // The entry's hash is that of the id without its spaces.
    EXPECT_EQ(e.idHash, idHashOf("US1234567"));
}

TEST(NodeIds, HashIgnoresPunctuationAndCase) {
    EXPECT_EQ(alnumOnly("us 123-4567!"), "us1234567");
    EXPECT_EQ(idHashOf(alnumOnly("US 123 4567")), idHashOf(alnumOnly("us1234567")));
    EXPECT_EQ(idHashOf(""), 0);
    // h = 'A' ^ ('B' << 1) = 0x41 ^ 0x84 = 0xC5
    EXPECT_EQ(idHashOf("ab"), 0xC5);
    EXPECT_EQ(idHashOf("AA"), 0x41 ^ 0x82);
    // Eight characters wrap the shift back to 0: "AAAAAAAAA" has 'A' twice at shift 0.
    uint16_t h = 0;
    for (unsigned s = 0; s < 9; ++s) h = static_cast<uint16_t>(h ^ (0x41u << (s % 8)));
    // The ninth 'A' cancels the first, leaving shifts 1 to 7: 0x3F7E.
    EXPECT_EQ(idHashOf("AAAAAAAAA"), h);
    // As a signed char 0x80 is -128, which is FF80h in 16 bits.
    EXPECT_EQ(idHashOf("\x80"), 0xFF80) << "a high character enters sign-extended";
}

}  // namespace vlmr
