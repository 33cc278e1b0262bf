// The message and mail rings: the header and a stored message byte for byte, writing at sector ends
// and across the end of the ring, the oldest message giving way, lookups by pointer, broken rings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/board.h"
#include "core/exit.h"
#include "msgs/msgread.h"
#include "msgs/msgring.h"
#include "msgs/msgwrite.h"
#include "tests/support/capture.h"
#include "tests/support/tempdir.h"

namespace vlmr {

namespace {

// A string literal with the NULs inside it.
template <size_t N>
std::string raw(const char (&s)[N]) {
    // N counts the NUL the compiler adds, hence N - 1. Passing the length keeps the inner NULs,
    // where building from a plain pointer would stop at the first one.
    return std::string(s, N - 1);
}

std::vector<uint8_t> bytesOf(std::string_view s) { return {s.begin(), s.end()}; }

// A ring file of `sectors` sectors written by hand (the creator refuses rings this small).
std::vector<uint8_t> ringFile(uint16_t sectors, uint16_t writeSector = 0, uint16_t writeOffset = 0, uint32_t lowest = 1,
                              uint32_t highest = 0) {
    // The defaults describe an empty ring: with lowest 1 and highest 0, the next message gets
    // number 1 and goes to sector 0, offset 0. Bytes behind the encoded header stay zero.
    std::vector<uint8_t> f(kRingStart + kMsgSectorSize * sectors, 0);
    MsgBaseHeader h;
    h.ringSectors = sectors;
    h.writeSector = writeSector;
    h.writeOffset = writeOffset;
    h.lowestMsgNo = lowest;
    h.highestMsgNo = highest;
    h.encode(std::span<uint8_t, MsgBaseHeader::kSize>(f.data(), MsgBaseHeader::kSize));
    return f;
}

// Gives each test its own directory, clock, console and board. Members are destroyed in reverse
// order, so the board and the ring file it holds open go before the console and the directory.
struct RingTest : ::testing::Test {
    TempDir dir;
    ManualClock clock;
    CapturedConsole console;
    Board b{clock};

    RingTest() { b.console = &console; }

    // Installs `bytes` as the message base (or the mail base) and opens it as the board does.
    void useBase(const std::vector<uint8_t>& bytes, MsgBase base = MsgBase::Msg) {
        writeBytes(baseFileName(base), bytes);
        baseFile(b, base) = openFile(baseFileName(base), "r+b", Share::DenyNone);
        // A failed ASSERT leaves only this helper; the calling test would run on with a base that
        // is not open.
        ASSERT_TRUE(baseFile(b, base));
        // The board works with a header copy in memory beside the one in the file, so both must
        // start out the same. copy_n does not check the length: `bytes` must hold at least
        // kBaseHeaderSize bytes.
        std::copy_n(bytes.begin(), kBaseHeaderSize,
                    (base == MsgBase::Mail ? b.mailBaseHeader : b.msgBaseHeader).begin());
    }

    // Reads the file again instead of the board's copy, so a test sees whether an append really
    // wrote the header out.
    MsgBaseHeader headerOnDisk(MsgBase base = MsgBase::Msg) {
        std::vector<uint8_t> f = readBytes(baseFileName(base));
        return MsgBaseHeader::decode(std::span<const uint8_t, MsgBaseHeader::kSize>(f.data(), MsgBaseHeader::kSize));
    }

    // The two codes are stored as hex text, so they appear in the ring as "d3e8" and "c12c".
    static MessageRecord message(std::string text, std::string author = "Bob") {
        MessageRecord m;
        m.roomName = "Lobby";
        m.author = std::move(author);
        m.dateCode = 0x3e8;
        m.timeCode = 0x12c;
        m.msgText = std::move(text);
        return m;
    }
};

// The write offset at byte 5 comes before the write sector at byte 7; swapping the two would still
// round-trip, so each is checked by value. The oldest number follows at 9 (10 27 00 00 is 10000)
// and the newest at 13.
TEST(MsgBaseHeaderLayout, FieldsAtTheirOffsetsAndSpareBytesKept) {
    std::vector<uint8_t> bytes = {0xA1, 0xB2, 0xC3, 0x40, 0x01, 0x05, 0x00, 0x2A, 0x01,
                                  0x10, 0x27, 0x00, 0x00, 0x78, 0x56, 0x34, 0x12};
    auto h = MsgBaseHeader::decode(std::span<const uint8_t, 17>(bytes.data(), 17));
    EXPECT_EQ(h.ringSectors, 0x140);
    EXPECT_EQ(h.writeOffset, 5);
    EXPECT_EQ(h.writeSector, 0x12A);
    EXPECT_EQ(h.lowestMsgNo, 10000u);
    EXPECT_EQ(h.highestMsgNo, 0x12345678u);
    auto again = h.encode();
    EXPECT_EQ(std::vector<uint8_t>(again.begin(), again.end()), bytes);
    h.highestMsgNo = 0x01020304;
    again = h.encode();
    EXPECT_EQ(again[0], 0xA1);  // headerSpare written back as read
    EXPECT_EQ(again[13], 0x04);
    EXPECT_EQ(again[16], 0x01);
}

TEST_F(RingTest, EmptyRingHoldsNoStartByte) {
    ASSERT_TRUE(createEmptyRing("vlmrmsg.sys", 80).ok());
    std::vector<uint8_t> f = readBytes("vlmrmsg.sys");
    ASSERT_EQ(f.size(), 1024u + 80 * 128);
    EXPECT_EQ(std::vector<uint8_t>(f.begin(), f.begin() + 17),
              (std::vector<uint8_t>{0, 0, 0, 80, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}));
    // Readers find messages by the start byte alone, so one left in a fresh ring would look like a
    // message.
    EXPECT_EQ(std::count(f.begin(), f.end(), MSG_START), 0);
    // One sector under the minimum is refused before a file is made.
    EXPECT_FALSE(createEmptyRing("small.sys", kMinRingSectors - 1).ok());
    EXPECT_FALSE(fileExists("small.sys"));

    useBase(f);
    MsgPointer p = appendMessage(b, MsgBase::Msg, message("First.\n"));
    EXPECT_EQ(p, (MsgPointer{1, 0}));
    EXPECT_EQ(findMessage(b, MsgBase::Msg, 0, 1), 1u);
    EXPECT_EQ(b.call.curMsg.msgText, "First.\n");
}

// The ring starts with newest 41 and the write position at sector 2, offset 10, so the message
// becomes 42 and its start byte lies at file offset 1024 + 256 + 10 = 1290.
TEST_F(RingTest, StoredMessageByteForByteAndBack) {
    useBase(ringFile(8, 2, 10, 1, 41));
    MessageRecord m = message("Hello\nthere\n");
    m.msgFlags = MSG_ANON;
    m.recipient = "Alice";
    m.originName = "Farside";
    m.originId = "us.far";
    m.netDest = "Nearby";
    m.originSuffix = "(far)";
    m.auxText = "never stored";
    MsgPointer p = appendMessage(b, MsgBase::Msg, m);
    EXPECT_EQ(p, (MsgPointer{42, 2}));

    // The start byte has a literal of its own because a hex escape takes in all hex digits that
    // follow: "\xFF42" would be read as one escape. S carries the number the message gets on this
    // board, and the NUL behind the text is the last byte stored.
    const std::string expected =
        raw("\xFF"
            "42\0!\0d3e8\0c12c\0RLobby\0ABob\0TAlice\0NFarside\0Ous.far\0"
            "QNearby\0S42\0X(far)\0MHello\nthere\n\0");
    std::vector<uint8_t> f = readBytes("vlmrmsg.sys");
    const size_t at = 1024 + 2 * 128 + 10;
    EXPECT_EQ(std::vector<uint8_t>(f.begin() + at, f.begin() + at + expected.size()), bytesOf(expected));
    // The bytes on both sides are still zero, so the append wrote nothing outside the message.
    EXPECT_EQ(f[at - 1], 0);
    EXPECT_EQ(f[at + expected.size()], 0);

    MsgBaseHeader h = headerOnDisk();
    EXPECT_EQ(h.highestMsgNo, 42u);
    // The message is 85 bytes long, so the next one starts at 10 + 85 = 95, still in sector 2.
    EXPECT_EQ(h.writeSector, 2 + (10 + expected.size()) / 128);
    EXPECT_EQ(h.writeOffset, (10 + expected.size()) % 128);
    EXPECT_EQ(h.lowestMsgNo, 1u);

    ASSERT_EQ(findMessage(b, MsgBase::Msg, 2, 42), 42u);
    // A reference into the board, not a copy: another findMessage or readMessage would change what
    // it shows.
    const MessageRecord& r = b.call.curMsg;
    EXPECT_EQ(r.msgFlags, MSG_ANON);
    EXPECT_EQ(r.dateCode, 0x3e8);
    EXPECT_EQ(r.timeCode, 0x12c);
    EXPECT_EQ(r.roomName, "Lobby");
    EXPECT_EQ(r.author, "Bob");
    EXPECT_EQ(r.recipient, "Alice");
    EXPECT_EQ(r.originName, "Farside");
    EXPECT_EQ(r.originId, "us.far");
    EXPECT_EQ(r.netDest, "Nearby");
    EXPECT_EQ(r.originNo, 42u);
    EXPECT_EQ(r.originSuffix, "(far)");
    EXPECT_EQ(r.auxText, "");
    EXPECT_EQ(r.msgText, "Hello\nthere\n");
    EXPECT_EQ(encodeMessage(r, 42), bytesOf(expected));  // read, then written again: the same bytes
}

TEST_F(RingTest, ValuesLoseBytesThatWouldBreakTheRingAndAreCut) {
    // The literal is split before the 'b' because that is a hex digit too and would join the
    // escape. A 0xFF inside a value would look like the start of another message, so encodeMessage
    // drops it and "ab" remains.
    MessageRecord m = message(std::string("a\xFF"
                                          "b",
                                          3),
                              std::string(25, 'x'));
    std::vector<uint8_t> bytes = encodeMessage(m, 7);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), MSG_START), 1);
    useBase(ringFile(8));
    appendMessage(b, MsgBase::Msg, m);
    ASSERT_EQ(findMessage(b, MsgBase::Msg, 0, 1), 1u);
    EXPECT_EQ(b.call.curMsg.author, std::string(19, 'x'));
    EXPECT_EQ(b.call.curMsg.msgText, "ab");

    // A network destination of nothing but such bytes is no destination: neither Q nor S is written.
    m.netDest = std::string("\xFF\0", 2);
    // Searching the whole message for the tag letters works only because no other value here
    // contains a capital Q or S.
    bytes = encodeMessage(m, 8);
    EXPECT_EQ(std::find(bytes.begin(), bytes.end(), 'Q'), bytes.end());
    EXPECT_EQ(std::find(bytes.begin(), bytes.end(), 'S'), bytes.end());
}

TEST_F(RingTest, MessageEndingAtASectorsEndLeavesTheNextToBeginAtOffsetZero) {
    useBase(ringFile(8));
    // What a message costs besides its text, measured with a one-digit number. A text of 256 -
    // frame bytes then fills exactly two sectors, and the write position must become sector 2,
    // offset 0, not sector 1, offset 128.
    size_t frame = encodeMessage(message(""), 1).size();
    MsgPointer first = appendMessage(b, MsgBase::Msg, message(std::string(2 * 128 - frame, 't')));
    MsgBaseHeader h = headerOnDisk();
    EXPECT_EQ(h.writeSector, 2);
    EXPECT_EQ(h.writeOffset, 0);
    MsgPointer second = appendMessage(b, MsgBase::Msg, message("next"));
    EXPECT_EQ(first, (MsgPointer{1, 0}));
    EXPECT_EQ(second, (MsgPointer{2, 2}));
    EXPECT_EQ(readBytes("vlmrmsg.sys")[1024 + 2 * 128], MSG_START);
    EXPECT_EQ(findMessage(b, MsgBase::Msg, 0, 1), 1u);
    EXPECT_EQ(b.call.curMsg.msgText.size(), 2 * 128 - frame);
    EXPECT_EQ(findMessage(b, MsgBase::Msg, 2, 2), 2u);
    EXPECT_EQ(b.call.curMsg.msgText, "next");
}

TEST_F(RingTest, WritingAcrossTheLastSectorGoesOnInSectorZero) {
    // Only 28 bytes are left in the last sector, so the message is split between sector 3 and
    // sector 0.
    useBase(ringFile(4, 3, 100, 1, 9));
    std::string text(60, 'w');
    MsgPointer p = appendMessage(b, MsgBase::Msg, message(text));
    EXPECT_EQ(p, (MsgPointer{10, 3}));
    std::vector<uint8_t> f = readBytes("vlmrmsg.sys");
    EXPECT_EQ(f.size(), 1024u + 4 * 128);  // the ring never grows
    EXPECT_EQ(f[1024 + 3 * 128 + 100], MSG_START);
    size_t total = encodeMessage(message(text), 10).size();
    // Byte i of the message would lie at 3 * 128 + 100 + i in the ring. Past the end, the ring's
    // 512 bytes are taken off, which leaves 100 + i - 128; the NUL is byte total - 1.
    EXPECT_EQ(f[1024 + (100 + total - 1) - 128], 0);  // the text's NUL, in sector 0
    EXPECT_EQ(f[1024 + (100 + total - 2) - 128], 'w');
    MsgBaseHeader h = headerOnDisk();
    EXPECT_EQ(h.writeSector, 0);
    EXPECT_EQ(h.writeOffset, 100 + total - 128);
    EXPECT_EQ(findMessage(b, MsgBase::Msg, 3, 10), 10u);
    EXPECT_EQ(b.call.curMsg.msgText, text);
}

TEST_F(RingTest, OverwritingTheOldestStartByteRaisesLowestAtOnce) {
    useBase(ringFile(4), MsgBase::Mail);  // 512 bytes
    size_t frame = encodeMessage(message(""), 1).size();
    // The frame was measured with a one-digit number and the six messages here have one digit
    // each, so the sizes and positions hold.
    std::string text(150 - frame, 'm');  // messages of 150 bytes: 1 at 0, 2 at 150, 3 at 300
    for (uint32_t n = 1; n <= 3; ++n) appendMessage(b, MsgBase::Mail, message(text));
    EXPECT_EQ(headerOnDisk(MsgBase::Mail).lowestMsgNo, 1u);

    // 4 runs from 450 past the end of the ring to 88 and overwrites the start byte of 1.
    MsgPointer fourth = appendMessage(b, MsgBase::Mail, message(text));
    EXPECT_EQ(fourth, (MsgPointer{4, 3}));
    EXPECT_EQ(headerOnDisk(MsgBase::Mail).lowestMsgNo, 2u);
    EXPECT_EQ(baseHeader(b, MsgBase::Mail).lowestMsgNo, 2u);
    // The append also sets the current user's mark 7 to the new lowest number, but only among the
    // marks of the base written to.
    EXPECT_EQ(b.call.curUser.mailMark[7], 2u);
    EXPECT_EQ(b.call.curUser.msgMark[7], 0u);

    // 5, a short one from 88, only overwrites the middle of what is left of 1: nothing changes.
    MsgPointer fifth = appendMessage(b, MsgBase::Mail, message("x"));
    EXPECT_EQ(fifth, (MsgPointer{5, 0}));
    EXPECT_EQ(headerOnDisk(MsgBase::Mail).lowestMsgNo, 2u);
    // 6 reaches over 150, the start of 2.
    appendMessage(b, MsgBase::Mail, message(text));
    EXPECT_EQ(headerOnDisk(MsgBase::Mail).lowestMsgNo, 3u);
    EXPECT_EQ(headerOnDisk(MsgBase::Mail).highestMsgNo, 6u);

    // Pointers to the overwritten messages find another message instead.
    EXPECT_NE(findMessage(b, MsgBase::Mail, 0, 1), 1u);
    EXPECT_EQ(findMessage(b, MsgBase::Mail, 1, 2), 3u);  // the next start byte after sector 1 is 3's
    EXPECT_EQ(findMessage(b, MsgBase::Mail, 2, 3), 3u);
    EXPECT_EQ(findMessage(b, MsgBase::Mail, 0, 5), 5u);
    EXPECT_EQ(b.call.curMsg.msgText, "x");
}

// A stored message written by hand into sector 0 of a ring of `sectors` sectors.
std::vector<uint8_t> ringHolding(std::string_view stored, uint16_t sectors = 8) {
    // `stored` must fit into the ring, since the copy does not check. The header still says the
    // ring is empty; the tests that use this read by start bytes, not by the header's numbers.
    std::vector<uint8_t> f = ringFile(sectors);
    std::copy(stored.begin(), stored.end(), f.begin() + kRingStart);
    return f;
}

TEST_F(RingTest, ReadingFieldsAsStored) {
    useBase(
        ringHolding(raw("junk\0\xFF"
                        "5\0RLobby\0Aann\0"  // 5: fields, no text
                        "\xFF"
                        "6\0Zzzz\0PAux text\0s1 5\0MOne\rTwo\r\0"  // 6: unknown tag, P, S halves, CRs
                        "\xFF"
                        "7\0S12\0d0\0c1a\0M\0")));  // 7: plain S, empty text
    // The bytes before the first start byte are passed over. Message 5 has no M field, so only the
    // start byte of 6 ends it.
    EXPECT_EQ(findMessage(b, MsgBase::Msg, 0, 5), 5u);
    EXPECT_EQ(b.call.curMsg.author, "ann");
    EXPECT_EQ(b.call.curMsg.msgText, "");
    // Goes on where the last read stopped. The start byte that ended 5 must still count as the
    // beginning of 6, or 6 would be skipped.
    ASSERT_TRUE(readMessage(b));
    EXPECT_EQ(b.call.curMsg.msgNo, 6u);
    EXPECT_EQ(b.call.curMsg.auxText, "Aux text");
    // The field s holds the number in two halves, high one first: "1 5" is 1 * 65536 + 5.
    EXPECT_EQ(b.call.curMsg.originNo, 65536u + 5);
    EXPECT_EQ(b.call.curMsg.msgText, "One\nTwo\n");
    EXPECT_EQ(b.call.curMsg.author, "");  // cleared between messages
    ASSERT_TRUE(readMessage(b));
    EXPECT_EQ(b.call.curMsg.msgNo, 7u);
    EXPECT_EQ(b.call.curMsg.originNo, 12u);
    EXPECT_EQ(b.call.curMsg.dateCode, 0);
    EXPECT_EQ(b.call.curMsg.timeCode, 0x1a);
    EXPECT_EQ(findMessage(b, MsgBase::Msg, 0, 7), 7u);  // found past the earlier ones of its sector
}

TEST_F(RingTest, OverLongValuesAreCutAndTheRestSkipped) {
    std::string stored = raw("\xFF"
                             "9\0R") +
                         std::string(30, 'r') + raw("\0M") + std::string(9000, 'z') +
                         raw("\0\xFF"
                             "10\0M!\0");
    // The 9000-byte text needs a ring of 80 sectors, which has 10240 bytes. Of that text 8191
    // bytes are kept and the other 809 must still be read past, or message 10 would not be found
    // behind them.
    useBase(ringHolding(stored, 80));
    ASSERT_EQ(findMessage(b, MsgBase::Msg, 0, 9), 9u);
    EXPECT_EQ(b.call.curMsg.roomName, std::string(19, 'r'));
    EXPECT_EQ(b.call.curMsg.msgText, std::string(8191, 'z'));
    ASSERT_TRUE(readMessage(b));
    EXPECT_EQ(b.call.curMsg.msgNo, 10u);
    EXPECT_EQ(b.call.curMsg.msgText, "!");
}

TEST_F(RingTest, RingsWithoutAStartByteOrAnEndGiveUp) {
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
    };
    // Reading goes round the ring, so without a limit a search for a start byte or for a closing
    // NUL would never end. Both must give up, returning 0 or false and leaving number 0 in the
    // current message.
    std::vector<uint8_t> noEnd = ringFile(3);
    std::fill(noEnd.begin() + kRingStart, noEnd.end(), 'q');
    noEnd[kRingStart + 5] = MSG_START;  // a start byte, then never a NUL
    std::vector<uint8_t> oneSector = ringHolding(raw("\xFF"
                                                     "3\0MAbc\0"),
                                                 1);
    for (const Case& c : {Case{"all zeros", ringFile(4)}, Case{"no end", noEnd}}) {
        SCOPED_TRACE(c.what);
        useBase(c.file);
        EXPECT_EQ(findMessage(b, MsgBase::Msg, 1, 3), 0u);
        EXPECT_EQ(b.call.curMsg.msgNo, 0u);
        seekMsg(b, MsgBase::Msg, 0, 0);
        EXPECT_FALSE(readMessage(b));
    }
    useBase(oneSector);  // a ring of one sector never leaves its sector
    // The next sector is sector 0 again. Number 4 is not there, so the lookup gives 3, the message
    // it does find.
    EXPECT_EQ(findMessage(b, MsgBase::Msg, 0, 4), 3u);
}

TEST_F(RingTest, ImpossibleHeadersAreReportedAndNothingIsWritten) {
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        const char* says;
    };
    // Each case is just past a limit or plainly contradictory: sectors run from 0 to 7 and offsets
    // from 0 to 127. Oldest above newest is wrong at 9 and 3, though an empty ring has 1 and 0.
    // Eight sectors need 1024 + 1024 = 2048 bytes, and the short file has 1664.
    std::vector<uint8_t> shortFile = ringFile(8);
    shortFile.resize(1024 + 5 * 128);
    const Case cases[] = {
        {"no sectors", ringFile(0), "no sectors"},
        {"write sector beyond", ringFile(8, 8, 0), "write sector 8"},
        {"write offset beyond", ringFile(8, 1, 128), "write offset 128"},
        {"oldest above newest", ringFile(8, 0, 0, 9, 3), "oldest message 9"},
        {"file too short", shortFile, "needs 2048"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Otherwise the text of an earlier case could satisfy the checks of this one.
        console.text.clear();
        useBase(c.file);
        try {
            appendMessage(b, MsgBase::Msg, message("lost?"));
            ADD_FAILURE() << "no crash";
        } catch (const CrashRequest& r) { EXPECT_EQ(r.code, CRASH_MSG_SEEK); }
        EXPECT_NE(console.text.find("vlmrmsg.sys: "), std::string::npos) << console.text;
        EXPECT_NE(console.text.find(c.says), std::string::npos) << console.text;
        // The header must be checked before the first write, so the file is still the same byte
        // for byte.
        EXPECT_EQ(readBytes("vlmrmsg.sys"), c.file);
    }
}

TEST_F(RingTest, FailedReadsAndSeeksCrashWithTheirCodes) {
    useBase(ringFile(8));
    auto codeOf = [](auto&& f) -> int {
        try {
            f();
        } catch (const CrashRequest& r) { return r.code; }
        // Stands for "no crash", so that a call which returns normally fails the comparison.
        return -1;
    };
    EXPECT_EQ(codeOf([&] { seekMsg(b, MsgBase::Msg, 8, 0); }), CRASH_MSG_SEEK);
    // Replaces only the open file; the header in memory stays valid. The seek can therefore still
    // load sector 0, and it is the flush that fails.
    b.msgFile = openFile("vlmrmsg.sys", "rb", Share::None);  // read-only: writes fail
    EXPECT_EQ(codeOf([&] {
                  seekMsg(b, MsgBase::Msg, 0, 0);
                  flushMsgSector(b);
              }),
              CRASH_MSG_FLUSH);
    std::vector<uint8_t> cut = ringFile(8);
    // Sector 0 is whole and sector 1 has 64 of its 128 bytes. Seeking into sector 1 fails while
    // loading it. Taking the last byte of sector 0 fails as well, because that same getMsgByte
    // call already loads the next sector.
    cut.resize(1024 + 128 + 64);  // sector 1 half there
    useBase(cut);
    EXPECT_EQ(codeOf([&] { seekMsg(b, MsgBase::Msg, 1, 0); }), CRASH_MSG_SEEK_READ);
    EXPECT_EQ(codeOf([&] {
                  seekMsg(b, MsgBase::Msg, 0, 127);
                  getMsgByte(b);
              }),
              CRASH_MSG_READ_NEXT);
}

TEST_F(RingTest, MessageLongerThanTheRingIsRefused) {
    useBase(ringFile(4));
    // The ring has 512 bytes, so a 600-byte text would run over its own start byte. The empty
    // pointer tells the caller that nothing was stored, and no message number is used up.
    EXPECT_EQ(appendMessage(b, MsgBase::Msg, message(std::string(600, 'L'))), (MsgPointer{}));
    EXPECT_EQ(readBytes("vlmrmsg.sys"), ringFile(4));
}

// The message number takes the first four bytes and the sector the last two.
TEST(MsgPointerLayout, SixBytesLittleEndian) {
    std::vector<uint8_t> bytes = {0x04, 0x03, 0x02, 0x01, 0x34, 0x12};
    MsgPointer p = MsgPointer::decode(bytes);
    EXPECT_EQ(p, (MsgPointer{0x01020304, 0x1234}));
    std::vector<uint8_t> out(6);
    p.encode(out);
    EXPECT_EQ(out, bytes);
}

}  // namespace

}  // namespace vlmr
