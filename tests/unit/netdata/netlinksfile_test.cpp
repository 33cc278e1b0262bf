// vorozu.cfg as the network program and vlmrcnfg read it: every item, and each wrong line refused with
// the file and line named.
#include <gtest/gtest.h>

#include "netdata/netlinks.h"

namespace vlmr {
namespace {

// Hands settings text straight to parseNetLinks and checks the NetLinks it fills, or the message
// of the Status it returns. A full text is read back field by field, a text holding only a comment
// shows what an absent line leaves behind, and a table of wrong texts is compared by whole
// message. The name passed beside the text is what the messages begin with.
TEST(NetLinksFile, EveryItem) {
    const char* text =
        "# the network program's settings\n"
        "address = 2:292/854@fidonet   # ours\n"
        "idleLimit = 30\n"
        "sessionLimit = 600\n"
        "handshakeLimit = 20\n"
        "\n"
        "node \"US 555 0001\" 1:555/1 binkp hub.example.org:24554\n"
        "node CA2000012 2:200/12.3 telnet 10.0.0.2:2323 plain\n"
        "node XX1230001 3:1/1\n"
        "area FIDO_SYSOP Sysop Talk\n"
        "area local.test \"Tests # here\"\n";
    NetLinks links;
    ASSERT_TRUE(parseNetLinks(text, "vorozu.cfg", links).ok());
    EXPECT_TRUE(links.hasOwnAddress);
    EXPECT_EQ(links.own.text(), "2:292/854@fidonet");
    EXPECT_EQ(links.idleLimitSeconds, 30);
    EXPECT_EQ(links.sessionLimitSeconds, 600);
    EXPECT_EQ(links.handshakeLimitSeconds, 20);
    ASSERT_EQ(links.links.size(), 3u);
    EXPECT_EQ(links.links[0].nodeId, "US 555 0001");
    EXPECT_EQ(links.links[0].via, LinkVia::Binkp);
    EXPECT_EQ(links.links[0].host, "hub.example.org");
    EXPECT_EQ(links.links[0].port, 24554);
    EXPECT_FALSE(links.links[0].plainPassword);
    EXPECT_EQ(links.links[1].via, LinkVia::Telnet);
    EXPECT_EQ(links.links[1].address.point, 3);
    EXPECT_EQ(links.links[1].port, 2323);
    EXPECT_TRUE(links.links[1].plainPassword);
    EXPECT_TRUE(links.links[2].host.empty());  // only calls us
    ASSERT_EQ(links.areas.size(), 2u);
    EXPECT_EQ(links.areas[0].tag, "FIDO_SYSOP");
    // A room name may run over several words without quotes.
    EXPECT_EQ(links.areas[0].roomName, "Sysop Talk");
    // The tag is looked up in another case than the file gives it. The # inside the quotes stays
    // in the room name, while the one after the address begins a comment.
    EXPECT_EQ(links.areaByTag("LOCAL.TEST")->roomName, "Tests # here");
    // the node table's own comparison of IDs: letters and digits, any case
    EXPECT_TRUE(alnumEqual("us-555-0001", "US 555 0001"));
    EXPECT_FALSE(alnumEqual("US 555 0002", "US 555 0001"));
}

TEST(NetLinksFile, AnEmptyFileLoadsWithoutAnAddress) {
    NetLinks links;
    ASSERT_TRUE(parseNetLinks("# nothing yet\n", "vorozu.cfg", links).ok());
    EXPECT_FALSE(links.hasOwnAddress);
    EXPECT_EQ(links.idleLimitSeconds, 60);
}

TEST(NetLinksFile, WrongLinesNamed) {
    struct Case {
        const char* text;
        const char* message;
    };
    // Duplicates are judged as the lookups judge them: a-123 repeats A123, area x repeats X, and
    // room one repeats One. The last case names no line, because an own address and a node can
    // each be right alone and clash only together.
    const Case cases[] = {
        {"address = 2:292\n", "vorozu.cfg line 1: \"2:292\" is no FTN address (zone:net/node.point)"},
        {"# x\nidleLimit = 2\n", "vorozu.cfg line 2: idleLimit is a number of seconds from 5 to 3600"},
        {"sessionLimit = ten\n", "vorozu.cfg line 1: sessionLimit is a number of seconds from 10 to 86400"},
        {"handshakeLimit = 601\n", "vorozu.cfg line 1: handshakeLimit is a number of seconds from 5 to 600"},
        {"colour = red\n", "vorozu.cfg line 1: no setting colour"},
        {"address 1:1/1\n", "vorozu.cfg line 1: \"address\" is not understood"},
        {"node A123 1:1/1 binkp host\n", "vorozu.cfg line 1: binkp wants HOST:PORT after it"},
        {"node A123 1:1/1 binkp host:0\n", "vorozu.cfg line 1: binkp wants HOST:PORT after it"},
        {"node A123 1:1/1 ftp host:21\n", "vorozu.cfg line 1: \"ftp\" is not understood on a node line"},
        {"node A123\n", "vorozu.cfg line 1: a node line is: node ID ADDRESS [binkp|telnet HOST:PORT] [plain]"},
        {"node A123 1:1/1\nnode a-123 1:1/2\n", "vorozu.cfg line 2: node a-123 is given twice"},
        {"area X One\narea x Two\n", "vorozu.cfg line 2: area X is given twice"},
        {"area X One\narea Y one\n", "vorozu.cfg line 2: room one is given two areas"},
        {"node \"A123 1:1/1\n", "vorozu.cfg line 1: a quote is not closed"},
        {"address = 1:1/1\nnode A123 1:1/1\n", "vorozu.cfg: a node has this board's own address 1:1/1"},
    };
    for (const auto& c : cases) {
        NetLinks links;
        // 77 is neither the default of 60 nor a value in one of the texts, so a parser that reset
        // or half filled the caller's links before failing would be noticed.
        links.idleLimitSeconds = 77;
        Status s = parseNetLinks(c.text, "vorozu.cfg", links);
        EXPECT_EQ(s.message(), c.message) << c.text;
        EXPECT_EQ(links.idleLimitSeconds, 77);  // nothing taken from a file that is wrong
    }
}

}  // namespace
}  // namespace vlmr
