// Tossing into a real board: echomail into the room that shares its area, netmail into the
// addressee's mailbox, each message once however often its packet comes or a toss was cut short; bad
// packets kept aside with nothing of them stored.
#include "net/ftntoss.h"

#include <gtest/gtest.h>

#include "core/dates.h"
#include "net/ftnconvert.h"
#include "net/ftnpacket.h"
#include "net/tosslog.h"
#include "platform/file.h"
#include "tests/unit/net/ftnboard.h"
#include "tests/unit/net/ftnsamples.h"

namespace vlmr {

namespace {

// Each test puts packets into the inbound directory of a fresh board, runs tossInbound, and reads
// back what it left in rooms, mailboxes, the toss log and the kept-aside files. Most packets are
// built here by netmailTo and hubPacket, which use the board's own conversion and encoder; the
// others are the sample echomail packet, or good bytes that were cut, zeroed or given another
// password. Repeated tosses on one board share its toss log, and the later tests edit that log by
// hand to act out a toss that was cut short.
std::span<const uint8_t> bytesOf(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// A packet from the hub to this board holding `messages`.
std::string hubPacket(const std::vector<PackedMessage>& messages, const char* dest = "2:5020/2",
                      const char* orig = "2:5020/1") {
    Packet p;
    // The parse result is dereferenced unchecked, so both addresses must be well-formed literals.
    // They go into the packet header only; the addresses inside the messages stay as netmailTo set
    // them.
    p.header.orig = *parseFtnAddress(orig);
    p.header.dest = *parseFtnAddress(dest);
    p.messages = messages;
    const std::vector<uint8_t> bytes = encodePacket(p);
    return std::string(bytes.begin(), bytes.end());
}

// Builds the message as a board record and converts it as outgoing netmail from the hub to this
// board. Number, author, date and time are fixed, so tests can compare them after the toss.
PackedMessage netmailTo(const std::string& name, const std::string& text = "Hi there\nHow are you?\n") {
    MessageRecord m;
    m.msgNo = 5;
    m.author = "Carl Crash";
    m.recipient = name;
    // The year is counted from 1900, so 126 is 2026 and the mailbox later shows 24-Dec-26.
    m.dateCode = packDate(126, 12, 24);
    m.timeCode = packTime(18, 30, 0);
    m.msgText = text;
    return netmailFromBoard(m, *parseFtnAddress("2:5020/1"), *parseFtnAddress("2:5020/2"));
}

}  // namespace

TEST(FtnToss, EchomailGoesIntoTheSharedRoomOnce) {
    FtnBoard t;
    FtnBoard::put("inbound/2f1aeb00.pkt", kCrashwritePacket);
    // The crashwrite packet is from 2:5020/1 (the hub) to 2:5020/2 (this board).
    ASSERT_TRUE(tossInbound(t.b, t.links, "inbound").ok());
    // A tossed packet must leave the directory, or the next run would read it again.
    EXPECT_FALSE(fileExists("inbound/2f1aeb00.pkt"));
    std::vector<MessageRecord> got = t.roomMessages(FtnBoard::kEchoes);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].author, "Ann Admin");
    EXPECT_EQ(got[0].originName, "Hub");
    EXPECT_EQ(got[0].originId, "HUB001");
    EXPECT_EQ(got[0].roomName, "Echoes");
    EXPECT_EQ(got[0].netDest, "");  // not passed on again
    // The subject has no field of its own in the expected record; it becomes the first line of the
    // text.
    EXPECT_EQ(got[0].msgText, "Subject: Greetings\nHello there\nSecond line\n");
    EXPECT_EQ(got[0].dateCode, packDate(126, 12, 26));
    EXPECT_EQ(got[0].timeCode, packTime(1, 39, 55));

    // The same packet again, under its name and another: nothing more is stored.
    FtnBoard::put("inbound/2f1aeb00.pkt", kCrashwritePacket);
    // Two copies wait in the same run, so a duplicate has to be known by its message and not by
    // its file name.
    FtnBoard::put("inbound/again.pkt", kCrashwritePacket);
    ASSERT_TRUE(tossInbound(t.b, t.links, "inbound").ok());
    EXPECT_EQ(t.roomMessages(FtnBoard::kEchoes).size(), 1u);
    EXPECT_FALSE(fileExists("inbound/again.pkt"));
    // The room's count would miss a copy stored under another room. The highest number of the
    // whole message base still being that of the first message shows that no second one was
    // written.
    EXPECT_EQ(t.header(MsgBase::Msg).highestMsgNo, got[0].msgNo);
}

TEST(FtnToss, NetmailGoesIntoTheAddresseesMailbox) {
    FtnBoard t;
    // All four messages travel in one packet, so an addressee without a mailbox must not stop the
    // others from being delivered.
    FtnBoard::put("inbound/a.pkt",
                  hubPacket({netmailTo("bob baker"), netmailTo("Nobody Here", "Lost?\n"),
                             netmailTo("Vellmor", "To everyone?\n"), netmailTo(">friends", "Group?\n")}));
    ASSERT_TRUE(tossInbound(t.b, t.links, "inbound").ok());
    std::vector<MessageRecord> bob = t.mailOf(t.bob);
    ASSERT_EQ(bob.size(), 1u);
    EXPECT_EQ(bob[0].author, "Carl Crash");
    // The packet says "bob baker"; the match ignores case and the stored record takes the
    // account's own spelling.
    EXPECT_EQ(bob[0].recipient, "Bob Baker");
    EXPECT_EQ(bob[0].originName, "Hub");
    EXPECT_EQ(bob[0].msgText, "Hi there\nHow are you?\n");
    EXPECT_EQ(bob[0].dateCode, packDate(126, 12, 24));
    const std::string seen = t.shown(MAIL, mailboxEntry(t.user(t.bob), 0));
    EXPECT_NE(seen.find("24-Dec-26 18:30 from Carl Crash @ Hub to Bob Baker"), std::string::npos) << seen;

    // A name with no account, the system's own name and a group reach the sysop only, each saying whom
    // it was for; nobody else's mailbox gets anything.
    std::vector<MessageRecord> sysop = t.mailOf(t.sysop);
    ASSERT_EQ(sysop.size(), 3u);
    // The note is put in front as a line of its own and the original text follows unchanged. The
    // sysop's messages come in the order they had in the packet.
    EXPECT_EQ(sysop[0].msgText, "(For Nobody Here at 2:5020/2, who has no mailbox here.)\nLost?\n");
    EXPECT_EQ(sysop[1].msgText, "(For Vellmor at 2:5020/2, who has no mailbox here.)\nTo everyone?\n");
    EXPECT_EQ(sysop[2].msgText, "(For >friends at 2:5020/2, who has no mailbox here.)\nGroup?\n");
    EXPECT_EQ(t.mailOf(t.bob).size(), 1u);
}

TEST(FtnToss, BadPacketsAreKeptAsideWithNothingStored) {
    PackedMessage unshared = netmailTo("Bob Baker");
    // The AREA line at the start of the text turns this netmail into echomail, for an area the
    // board does not share.
    unshared.text = "AREA:ELSEWHERE\rNot here\r";
    const std::string good = hubPacket({netmailTo("Bob Baker")});
    Packet withPassword;
    // Decoding the good packet and changing only its password leaves the password as the one
    // reason to refuse it.
    ASSERT_TRUE(decodePacket(bytesOf(good), withPassword).ok());
    withPassword.header.password = "wrong";
    const std::vector<uint8_t> wrongPassword = encodePacket(withPassword);
    // Here `why` is a piece of the reason, looked for both on stderr and in the .why file, and
    // `hubPassword` is what the hub's node record demands. The all-zero packet is as long as the
    // good one, so its length cannot be what gives it away.
    const struct {
        const char* name;
        std::string bytes;
        const char* why;
        const char* hubPassword = "";
    } cases[] = {
        {"cut.pkt", good.substr(0, good.size() - 10), "cut off"},
        {"zero.pkt", std::string(good.size(), '\0'), "not a type 2 packet"},
        {"other.pkt", hubPacket({netmailTo("Bob Baker")}, "2:5020/9"), "addressed to 2:5020/9"},
        {"stranger.pkt", hubPacket({netmailTo("Bob Baker")}, "2:5020/2", "1:1/1"), "comes from 1:1/1"},
        {"unshared.pkt", hubPacket({netmailTo("Bob Baker"), unshared}), "area ELSEWHERE"},
        {"nopassword.pkt", good, "without that node's packet password", "Secret"},
        {"password.pkt", std::string(wrongPassword.begin(), wrongPassword.end()), "packet password", "Secret"},
    };
    for (const auto& c : cases) {
        // A new board for each case keeps the message counts and the kept-aside files of one case
        // out of the next.
        FtnBoard t;
        loadNode(t.b, FtnBoard::kHub);
        t.b.nodeBuf.theirPassword = c.hubPassword;
        saveNode(t.b, FtnBoard::kHub);
        FtnBoard::put(std::string("inbound/") + c.name, c.bytes);
        testing::internal::CaptureStderr();
        // A refused packet does not make the run fail: the result is still ok, and the reason is
        // told on stderr.
        EXPECT_TRUE(tossInbound(t.b, t.links, "inbound").ok()) << c.name;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.name), std::string::npos) << err;
        EXPECT_NE(err.find(c.why), std::string::npos) << err;
        EXPECT_FALSE(fileExists(std::string("inbound/") + c.name));
        // The packet is kept byte for byte under its own name, with the reason in a second file
        // beside it.
        EXPECT_EQ(FtnBoard::get(std::string("spool/bad/") + c.name), c.bytes) << c.name;
        EXPECT_NE(FtnBoard::get(std::string("spool/bad/") + c.name + ".why").find(c.why), std::string::npos);
        // In unshared.pkt the first message is good and only the second is refused, so a zero here
        // shows that no part of a packet is stored when one of its messages is bad.
        EXPECT_EQ(t.header(MsgBase::Mail).highestMsgNo, 0u) << c.name;
        EXPECT_EQ(t.header(MsgBase::Msg).highestMsgNo, 0u) << c.name;
    }
}

TEST(FtnToss, AnUnfinishedTossIsSettledByWhereItsMessageGot) {
    const PackedMessage mail = netmailTo("Bob Baker");
    const std::string packet = hubPacket({mail});
    Packet parsed;
    ASSERT_TRUE(decodePacket(bytesOf(packet), parsed).ok());
    // The key is taken from the decoded packet, because the toss works from the same bytes and
    // must arrive at the same key for the log line to match.
    const std::string key = boardFromFtn(parsed.messages[0], parsed.header).key;
    {
        // Killed after the log entry, before the store: the message is stored (once).
        FtnBoard t;
        // No toss has run on this board yet, so the directory may have to be made before the log
        // can be written.
        mkdir("spool", 0700);
        // A T line with the key but no D line after it, while the mail base is still empty: the
        // key alone must not count as proof that the message was stored.
        FtnBoard::put("spool/tossed.log", "T M " + std::to_string(t.bob) + " 1 0 " + key + "\n");
        FtnBoard::put("inbound/a.pkt", packet);
        ASSERT_TRUE(tossInbound(t.b, t.links, "inbound").ok());
        EXPECT_EQ(t.mailOf(t.bob).size(), 1u);
    }
    {
        // Killed after the store, before the done line: the message is not stored again.
        FtnBoard t;
        FtnBoard::put("inbound/a.pkt", packet);
        ASSERT_TRUE(tossInbound(t.b, t.links, "inbound").ok());
        std::string log = FtnBoard::get("spool/tossed.log");
        ASSERT_EQ(log.substr(log.size() - 2), "D\n");
        // Only the newline is taken off, so the log ends in a bare "D", which must not pass for a
        // finished line.
        FtnBoard::put("spool/tossed.log", log.substr(0, log.size() - 2) + "D");  // the line cut short too
        FtnBoard::put("inbound/a.pkt", packet);
        ASSERT_TRUE(tossInbound(t.b, t.links, "inbound").ok());
        EXPECT_EQ(t.mailOf(t.bob).size(), 1u);
        // The log must equal that of an undisturbed toss: the cut line is made whole and no second
        // entry is added for the same message.
        EXPECT_EQ(FtnBoard::get("spool/tossed.log"), log);
    }
}

}  // namespace vlmr

namespace vlmr {

TEST(FtnToss, ANodesPacketPasswordLetsItsPacketsIn) {
    FtnBoard t;
    loadNode(t.b, FtnBoard::kHub);
    t.b.nodeBuf.theirPassword = "Secret";
    saveNode(t.b, FtnBoard::kHub);
    FtnBoard::put("inbound/a.pkt", kCrashwritePacket);  // "secret": packet passwords ignore case
    // Comparing the message with an empty string, and not just asking ok(), makes a failure print
    // its reason.
    ASSERT_EQ(tossInbound(t.b, t.links, "inbound").message(), "");
    EXPECT_EQ(t.roomMessages(FtnBoard::kEchoes).size(), 1u);
}

}  // namespace vlmr
