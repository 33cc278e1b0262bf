// The receiving half of a binkp session on a real directory: whole files renamed into the inbound
// under a free name, a file cut off kept in tmp and asked for again from where it stopped.
#include <gtest/gtest.h>

#include <filesystem>

#include "net/binkpframe.h"
#include "net/binkprecv.h"
#include "tests/support/tempdir.h"

namespace vlmr {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> text(std::string_view s) { return {s.begin(), s.end()}; }

std::string commandOf(const std::vector<uint8_t>& reply) {
    BinkpFrameReader reader;
    reader.feed(reply);
    BinkpFrame f;
    std::string error;
    if (reader.next(f, error) != BinkpFrameReader::Result::Frame) return "?";
    return std::string(binkpCommandName(f.command)) + " " + f.argument;
}

TEST(BinkpReceiver, WholeFilesGetFreeNamesAndAnM_GOT) {
    TempDir dir;
    fs::create_directory("in");
    std::vector<uint8_t> reply;
    {
        BinkpReceiver r("in", "2.5020.2.0");
        ASSERT_TRUE(r.onFile("a.pkt 3 100 0", reply).ok());
        EXPECT_TRUE(reply.empty());
        ASSERT_TRUE(r.onData(text("one"), reply).ok());
        // the M_GOT as it goes on the wire
        EXPECT_EQ(reply,
                  std::vector<uint8_t>({0x80, 0x0c, 0x06, 'a', '.', 'p', 'k', 't', ' ', '3', ' ', '1', '0', '0'}));
        reply.clear();
        // a second a.pkt before the first is tossed: it must not overwrite it
        ASSERT_TRUE(r.onFile("a.pkt 3 200 0", reply).ok());
        ASSERT_TRUE(r.onData(text("two"), reply).ok());
        EXPECT_EQ(commandOf(reply), "M_GOT a.pkt 3 200");
        reply.clear();
        ASSERT_TRUE(r.onFile("empty 0 1 0", reply).ok());  // nothing to wait for
        EXPECT_EQ(commandOf(reply), "M_GOT empty 0 1");
        EXPECT_EQ(r.received(), (std::vector<std::string>{"a.pkt", "a_1.pkt", "empty"}));
    }
    EXPECT_EQ(readBytes("in/a.pkt"), text("one"));
    EXPECT_EQ(readBytes("in/a_1.pkt"), text("two"));
    EXPECT_TRUE(fs::is_empty("in/tmp"));
}

TEST(BinkpReceiver, ACutFileIsAskedForFromWhereItStopped) {
    TempDir dir;
    fs::create_directory("in");
    std::vector<uint8_t> reply;
    {
        BinkpReceiver r("in", "2.5020.2.0");
        ASSERT_TRUE(r.onFile("big.zip 10 7 0", reply).ok());
        ASSERT_TRUE(r.onData(text("0123"), reply).ok());
    }  // the line dropped
    EXPECT_FALSE(fs::exists("in/big.zip"));
    BinkpReceiver again("in", "2.5020.2.0");
    ASSERT_TRUE(again.onFile("big.zip 10 7 0", reply).ok());
    EXPECT_EQ(commandOf(reply), "M_GET big.zip 10 7 4");
    reply.clear();
    // what the sender sent from 0 before it read the M_GET is not taken
    ASSERT_TRUE(again.onData(text("0123"), reply).ok());
    ASSERT_TRUE(again.onFile("big.zip 10 7 4", reply).ok());
    ASSERT_TRUE(again.onData(text("456789"), reply).ok());
    EXPECT_EQ(commandOf(reply), "M_GOT big.zip 10 7");
    EXPECT_EQ(readBytes("in/big.zip"), text("0123456789"));
    // another peer's file of the same name and size is another file
    BinkpReceiver other("in", "2.5020.3.0");
    reply.clear();
    ASSERT_TRUE(other.onFile("big.zip 10 7 0", reply).ok());
    EXPECT_TRUE(reply.empty());
}

TEST(BinkpReceiver, DataNobodyAnnouncedOrTooMuchOfItEndsTheSession) {
    TempDir dir;
    fs::create_directory("in");
    std::vector<uint8_t> reply;
    BinkpReceiver r("in", "1.1.1.0");
    EXPECT_FALSE(r.onData(text("x"), reply).ok());
    ASSERT_TRUE(r.onFile("f 2 1 0", reply).ok());
    EXPECT_EQ(r.onData(text("xyz"), reply).message(), "more data for f than its 2 bytes");
    EXPECT_FALSE(r.onFile("f 2", reply).ok());
}

}  // namespace
}  // namespace vlmr
