// The binkp frame codec against the bytes of the wire, and the frame reader on input cut anywhere.
#include <gtest/gtest.h>

#include "net/binkpframe.h"

namespace vlmr {
namespace {

std::vector<uint8_t> bytes(std::initializer_list<int> list) {
    std::vector<uint8_t> out;
    for (int b : list) out.push_back(static_cast<uint8_t>(b));
    return out;
}

TEST(BinkpFrame, CommandAndDataFramesAsOnTheWire) {
    // M_ADR "2:5020/1": header 0x8009 (command bit, 9 bytes), the command 1, the text
    EXPECT_EQ(encodeCommandFrame(BinkpCommand::Adr, "2:5020/1"),
              bytes({0x80, 0x09, 0x01, '2', ':', '5', '0', '2', '0', '/', '1'}));
    EXPECT_EQ(encodeCommandFrame(BinkpCommand::Eob, ""), bytes({0x80, 0x01, 0x05}));
    EXPECT_EQ(encodeCommandFrame(BinkpCommand::Skip, "a 1 2"), bytes({0x80, 0x06, 0x0a, 'a', ' ', '1', ' ', '2'}));
    std::vector<uint8_t> data(300, 0xAB);
    auto frame = encodeDataFrame(data);
    ASSERT_EQ(frame.size(), 302u);
    EXPECT_EQ(frame[0], 0x01);  // 300 = 0x012C, command bit clear
    EXPECT_EQ(frame[1], 0x2C);
    // the largest frame the 15 bits hold, and one byte more refused
    EXPECT_EQ(encodeDataFrame(std::vector<uint8_t>(32767)).size(), 32769u);
    EXPECT_EQ(encodeDataFrame(std::vector<uint8_t>(32767))[0], 0x7f);
    EXPECT_TRUE(encodeDataFrame(std::vector<uint8_t>(32768)).empty());
    EXPECT_TRUE(encodeCommandFrame(BinkpCommand::Nul, std::string(32767, 'x')).empty());
    EXPECT_EQ(encodeCommandFrame(BinkpCommand::Nul, std::string(32766, 'x')).size(), 32769u);
}

TEST(BinkpFrame, ReaderTakesFramesFedOneByteAtATime) {
    std::vector<uint8_t> wire = encodeCommandFrame(BinkpCommand::File, "a.pkt 5 1700000000 0");
    for (uint8_t b : encodeDataFrame(bytes({1, 2, 3, 4, 5}))) wire.push_back(b);
    // a trailing NUL, as some mailers send it, is no part of the text
    for (uint8_t b : bytes({0x80, 0x05, 0x06, 'a', ' ', 'b', 0x00})) wire.push_back(b);
    BinkpFrameReader reader;
    std::vector<BinkpFrame> frames;
    std::string error;
    for (uint8_t b : wire) {
        reader.feed({&b, 1});
        BinkpFrame f;
        while (reader.next(f, error) == BinkpFrameReader::Result::Frame) frames.push_back(f);
    }
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_TRUE(frames[0].isCommand);
    EXPECT_EQ(frames[0].command, BinkpCommand::File);
    EXPECT_EQ(frames[0].argument, "a.pkt 5 1700000000 0");
    EXPECT_FALSE(frames[1].isCommand);
    EXPECT_EQ(frames[1].data, bytes({1, 2, 3, 4, 5}));
    EXPECT_EQ(frames[2].command, BinkpCommand::Got);
    EXPECT_EQ(frames[2].argument, "a b");
    EXPECT_EQ(reader.buffered(), 0u);
}

TEST(BinkpFrame, ReaderRefusesWhatIsNoFrame) {
    struct Case {
        std::vector<uint8_t> wire;
        const char* error;
    };
    const Case cases[] = {
        {bytes({0x80, 0x00}), "a command frame without a command"},
        // an unknown command is refused at its first byte, before the 32767 bytes it announces
        {bytes({0xff, 0xff, 0x0b}), "unknown command 11"},
        {bytes({0x80, 0x02, 0xc8, 'x'}), "unknown command 200"},
    };
    for (const auto& c : cases) {
        BinkpFrameReader reader;
        reader.feed(c.wire);
        BinkpFrame f;
        std::string error;
        EXPECT_EQ(reader.next(f, error), BinkpFrameReader::Result::Bad);
        EXPECT_EQ(error, c.error);
    }
    // a frame promising more than has come waits for it
    BinkpFrameReader reader;
    reader.feed(bytes({0xff, 0xff, 0x01, 'a'}));
    BinkpFrame f;
    std::string error;
    EXPECT_EQ(reader.next(f, error), BinkpFrameReader::Result::NeedMore);
}

}  // namespace
}  // namespace vlmr
