// Packing for a node on a real board: its spooled mail as netmail and the new network messages of the
// rooms it shares as echomail, in one packet written whole; the spool emptied and lastSent advanced
// only then; file requests and sends; the waiting flags cleared once the outbound is empty; the
// shared-room table.
#include "net/ftnpack.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include "core/dates.h"
#include "formats/spoolrecords.h"
#include "formats/vtxrecord.h"
#include "net/ftnpacket.h"
#include "net/ftntext.h"
#include "net/ftntoss.h"
#include "netdata/netspool.h"
#include "platform/file.h"
#include "posting/commit.h"
#include "tests/unit/net/ftnboard.h"

namespace vlmr {

namespace {

constexpr const char* kOut = "outbound/2.5020.1.0";

std::vector<std::string> filesIn(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

Packet packetIn(const std::string& dir) {
    Packet p;
    for (const std::string& name : filesIn(dir)) {
        if (name.size() < 4 || name.substr(name.size() - 4) != ".pkt") continue;
        const std::string bytes = FtnBoard::get(makePath(dir, name));
        EXPECT_TRUE(decodePacket({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, p).ok());
    }
    return p;
}

// A message posted in the room `slot` (FtnBoard::post); the test fails when it is not stored.
void post(FtnBoard& t, int slot, const std::string& author, const std::string& text, const std::string& netDest,
          const std::string& recipient = "") {
    ASSERT_TRUE(t.post(slot, author, text, netDest, recipient));
}

}  // namespace

TEST(FtnPack, MailAndNewRoomMessagesGoInOnePacketOnce) {
    FtnBoard t;
    post(t, FtnBoard::kEchoes, "Ann Admin", "Hello hub\nfrom the board\n", kAllSharingNodes);
    post(t, FtnBoard::kEchoes, "Ann Admin", "A local word only\n", "");
    post(t, MAIL, "Bob Baker", "Dear Carl\nhow are you\n", "Hub", "Carl Crash");
    ASSERT_TRUE(fileExists(mailSpoolName(t.b, FtnBoard::kHub)));
    ASSERT_TRUE(t.b.nettab[FtnBoard::kHub].nodeFlags & NODE_MAIL_WAITING);
    // What a packing killed part-way left (a name with a dot before it, which the mailer never sends).
    ASSERT_EQ(system("mkdir -p outbound/2.5020.1.0 && echo half > outbound/2.5020.1.0/.0badf00d.pkt"), 0);

    ASSERT_EQ(packForNode(t.b, t.links, FtnBoard::kHub, kOut).message(), "");
    ASSERT_EQ(filesIn(kOut).size(), 1u);
    EXPECT_FALSE(fileExists(std::string(kOut) + "/.0badf00d.pkt"));
    const Packet p = packetIn(kOut);
    EXPECT_EQ(p.header.orig.text(), "2:5020/2");
    EXPECT_EQ(p.header.dest.text(), "2:5020/1");
    ASSERT_EQ(p.messages.size(), 2u);
    const PackedMessage& mail = p.messages[0];
    EXPECT_EQ(mail.fromName, "Bob Baker");
    EXPECT_EQ(mail.toName, "Carl Crash");
    EXPECT_EQ(mail.subject, "Dear Carl");
    EXPECT_EQ(mail.dateTime, "14 Mar 26  12:00:00");
    const FtnText mailText = splitFtnText(mail.text);
    EXPECT_EQ(mailText.kludge("INTL"), "2:5020/1 2:5020/2");
    EXPECT_EQ(mailText.body, (std::vector<std::string>{"Dear Carl", "how are you", "--- Vellmor"}));
    const FtnText echo = splitFtnText(p.messages[1].text);
    EXPECT_EQ(echo.area, "TESTAREA");
    EXPECT_EQ(p.messages[1].fromName, "Ann Admin");
    EXPECT_EQ(echo.body, (std::vector<std::string>{"Hello hub", "from the board", "--- Vellmor",
                                                   " * Origin: Vellmor Test (2:5020/2)"}));
    EXPECT_EQ(echo.seenBy, std::vector<std::string>{"5020/1 2"});
    EXPECT_EQ(echo.path, std::vector<std::string>{"5020/2"});

    // The spool is carried out and lastSent is the room's newest message; the flag waits for the
    // outbound to be sent.
    EXPECT_FALSE(fileExists(mailSpoolName(t.b, FtnBoard::kHub)));
    EXPECT_EQ(t.nodeRecord(FtnBoard::kHub).sharedRooms[0].lastSent, t.header(MsgBase::Msg).highestMsgNo);
    EXPECT_EQ(t.b.nettab[FtnBoard::kHub].sharedRooms[0].lastSent, t.header(MsgBase::Msg).highestMsgNo);
    clearWaitingFlags(t.b, FtnBoard::kHub, kOut);
    EXPECT_TRUE(t.b.nettab[FtnBoard::kHub].nodeFlags & NODE_MAIL_WAITING);

    // Nothing new: nothing more is packed.
    ASSERT_EQ(packForNode(t.b, t.links, FtnBoard::kHub, kOut).message(), "");
    EXPECT_EQ(filesIn(kOut).size(), 1u);

    // The peer took the packet: the outbound is empty and the flag goes.
    std::remove(makePath(kOut, filesIn(kOut)[0]).c_str());
    clearWaitingFlags(t.b, FtnBoard::kHub, kOut);
    EXPECT_FALSE(t.b.nettab[FtnBoard::kHub].nodeFlags & NODE_MAIL_WAITING);
    EXPECT_FALSE(t.nodeRecord(FtnBoard::kHub).nodeFlags & NODE_MAIL_WAITING);
    EXPECT_FALSE(nodeNeedsCall(t.b, FtnBoard::kHub, CALL_ANY));

    // The shared-room table: the hub, the room, the newest message passed to it.
    const std::string vtx = FtnBoard::get(kSharedRoomTableFile);
    ASSERT_EQ(vtx.size(), VtxRecord::kSize);
    const VtxRecord r = VtxRecord::decode({reinterpret_cast<const uint8_t*>(vtx.data()), vtx.size()});
    EXPECT_EQ(r.nodeId, "HUB001");
    EXPECT_EQ(r.roomId, t.b.roomtab[FtnBoard::kEchoes].roomId);
    EXPECT_EQ(r.msgNo, t.header(MsgBase::Msg).highestMsgNo);
    EXPECT_EQ(r.date, packDate(126, 3, 14));
    EXPECT_EQ(r.time, packTime(12, 0, 0));
}

TEST(FtnPack, WhatOneBoardPacksTheOtherTossesButNotItself) {
    FtnBoard t;
    post(t, FtnBoard::kEchoes, "Ann Admin", "Round and round\n", kAllSharingNodes);
    ASSERT_EQ(packForNode(t.b, t.links, FtnBoard::kHub, kOut).message(), "");
    ASSERT_EQ(filesIn(kOut).size(), 1u);
    const std::string packet = FtnBoard::get(makePath(kOut, filesIn(kOut)[0]));
    // The same board as the hub would see it: its own address the hub's, the hub at ours.
    NetLinks hub = t.links;
    std::swap(hub.own, hub.links[0].address);

    // Its own message coming back (a peer that sends it back, an echo loop) is not stored again.
    ASSERT_EQ(tossInbound(t.b, hub, kOut).message(), "");
    EXPECT_EQ(t.roomMessages(FtnBoard::kEchoes).size(), 1u);

    // Without the record of what it sent, the packet is a board's like any other.
    std::remove("spool/tossed.log");
    FtnBoard::put(std::string(kOut) + "/back.pkt", packet);
    ASSERT_EQ(tossInbound(t.b, hub, kOut).message(), "");
    const std::vector<MessageRecord> got = t.roomMessages(FtnBoard::kEchoes);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].author, "Ann Admin");
    EXPECT_EQ(got[1].msgText, "Round and round\n");
    EXPECT_EQ(got[1].originName, "Hub");
    EXPECT_EQ(got[1].dateCode, got[0].dateCode);
    EXPECT_EQ(got[1].timeCode, got[0].timeCode);
}

TEST(FtnPack, RequestsAndSendsGoAsFilesAndRequestedFilesArePlaced) {
    FtnBoard t;
    mkdir("tosend", 0700);
    mkdir("got", 0700);
    FtnBoard::put("tosend/a.txt", "the file a\n");
    FtnBoard::put("tosend/b.txt", "the file b\n");
    const auto send = FileSendRecord{"tosend/*.txt"}.encode();
    ASSERT_TRUE(appendSpoolRecord(t.b, sendSpoolName(t.b, FtnBoard::kHub), send).ok());
    const auto req = FileRequestRecord{"Files", "NODELIST.ZIP", "got/", "nl.zip"}.encode();
    ASSERT_TRUE(appendSpoolRecord(t.b, requestSpoolName(t.b, FtnBoard::kHub), req).ok());

    ASSERT_EQ(packForNode(t.b, t.links, FtnBoard::kHub, kOut).message(), "");
    const std::vector<std::string> out = filesIn(kOut);
    ASSERT_EQ(out.size(), 4u);  // a.txt, b.txt, the packet with their attach mails, the request file
    EXPECT_EQ(FtnBoard::get(std::string(kOut) + "/a.txt"), "the file a\n");
    EXPECT_EQ(FtnBoard::get(std::string(kOut) + "/b.txt"), "the file b\n");
    EXPECT_EQ(FtnBoard::get(std::string(kOut) + "/139c0001.req"), "NODELIST.ZIP\r\n");
    const Packet p = packetIn(kOut);
    ASSERT_EQ(p.messages.size(), 2u);
    EXPECT_EQ(p.messages[0].subject, "a.txt");
    EXPECT_EQ(p.messages[1].subject, "b.txt");
    EXPECT_TRUE(p.messages[0].attribute & FTN_FILE_ATTACH);
    EXPECT_EQ(p.messages[0].toName, "Sysop");
    EXPECT_FALSE(fileExists(sendSpoolName(t.b, FtnBoard::kHub)));
    EXPECT_FALSE(fileExists(requestSpoolName(t.b, FtnBoard::kHub)));

    // The hub answers the request: the file goes where the request said, under its name there.
    FtnBoard::put("inbound/nodelist.zip", "zip bytes");
    FtnBoard::put("inbound/unasked.bin", "something else");
    ASSERT_TRUE(tossInbound(t.b, t.links, "inbound").ok());
    EXPECT_EQ(FtnBoard::get("got/nl.zip"), "zip bytes");
    EXPECT_FALSE(fileExists("inbound/nodelist.zip"));
    EXPECT_TRUE(fileExists("inbound/unasked.bin"));  // left for the sysop
    EXPECT_FALSE(fileExists("spool/0.rqd"));
}

TEST(FtnPack, ANodeWithoutAnAddressPacksNothingAndKeepsItsSpool) {
    FtnBoard t;
    post(t, MAIL, "Bob Baker", "Dear Carl\n", "Hub", "Carl Crash");
    t.links.links.clear();
    const Status s = packForNode(t.b, t.links, FtnBoard::kHub, kOut);
    ASSERT_FALSE(s.ok());
    EXPECT_NE(s.message().find("HUB001"), std::string::npos) << s.message();
    EXPECT_TRUE(fileExists(mailSpoolName(t.b, FtnBoard::kHub)));
    EXPECT_TRUE(filesIn(kOut).empty());
}

}  // namespace vlmr

namespace vlmr {

TEST(FtnPack, MailRoutedThroughTheNodeGoesToItsDestinationsAddress) {
    FtnBoard t;
    t.addNode(1, "Far", "FAR002");
    t.links.links.push_back(linkTo("FAR002", "2:5021/9"));
    post(t, MAIL, "Bob Baker", "Over the hill\n", "Far", "Dora Distant");
    // As the route "Far via Hub" spools it.
    ASSERT_EQ(std::rename(mailSpoolName(t.b, 1).c_str(), routedSpoolName(t.b, FtnBoard::kHub, 1).c_str()), 0);
    ASSERT_EQ(packForNode(t.b, t.links, FtnBoard::kHub, kOut).message(), "");
    const Packet p = packetIn(kOut);
    EXPECT_EQ(p.header.dest.text(), "2:5020/1");
    ASSERT_EQ(p.messages.size(), 1u);
    EXPECT_EQ(p.messages[0].toName, "Dora Distant");
    EXPECT_EQ((std::array{p.messages[0].destNet, p.messages[0].destNode}), (std::array<uint16_t, 2>{5021, 9}));
    EXPECT_EQ(splitFtnText(p.messages[0].text).kludge("INTL"), "2:5021/9 2:5020/2");
    EXPECT_FALSE(fileExists(routedSpoolName(t.b, FtnBoard::kHub, 1)));
}

}  // namespace vlmr
