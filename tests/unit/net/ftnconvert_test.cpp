// Board messages as netmail and echomail and back: the kludge lines, origin, SEEN-BY and PATH as the
// FTN conventions have them, the date field both ways, the subject, and the key that tells messages
// apart.
#include "net/ftnconvert.h"

#include <gtest/gtest.h>

#include <regex>

#include "core/dates.h"
#include "net/ftndate.h"
#include "net/ftntext.h"

namespace vlmr {

namespace {

// The year is counted from 1900, so 126 is 2026 and leaves as 26 in an FTN date. The record is
// given no subject, so the first line of msgText has to serve as one. The tests below compare
// against these exact values.
MessageRecord boardMessage() {
    MessageRecord m;
    m.msgNo = 17;
    m.author = "Ann Admin";
    m.recipient = "Bob Baker";
    m.dateCode = packDate(126, 12, 26);
    m.timeCode = packTime(1, 39, 54);
    // The t after \x82 is no hex digit, so it ends the escape; a letter from a to f there would be
    // read as part of it.
    m.msgText = "Hello there\nSecond line \x82t\xe9\n";  // CP437 bytes pass as they are
    return m;
}

// kOwn has no point and kPeer has point 3, so a netmail from one to the other needs a TOPT line
// but no FMPT line.
const FtnAddress kOwn = *parseFtnAddress("2:5020/1");
const FtnAddress kPeer = *parseFtnAddress("2:5020/2.3");

}  // namespace

TEST(FtnDate, BothWays) {
    // The field pads the day to two digits, cuts the year to two and puts two blanks before the
    // time: 19 characters in all.
    EXPECT_EQ(ftnDateText(packDate(126, 12, 26), packTime(1, 39, 54)), "26 Dec 26  01:39:54");
    EXPECT_EQ(ftnDateText(packDate(99, 1, 5), packTime(23, 5, 0)), "05 Jan 99  23:05:00");
    const struct {
        const char* text;
        bool ok;
        // The defaults let a row that must be refused end after ok.
        int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    } cases[] = {
        {"26 Dec 26  01:39:54", true, 126, 12, 26, 1, 39, 54},
        {"05 Jan 99  23:05:00", true, 99, 1, 5, 23, 5, 0},
        {"Wed  3 Dec 86 12:30", true, 86, 12, 3, 12, 30, 0},  // the older form
        {"31 Apr 26  01:00:00", false},
        {"26 Foo 26  01:00:00", false},
        {"26 Dec 26  25:00:00", false},
        {"", false},
    };
    // A two-digit year goes to either century: 26 reads as 126, while 86 and 99 stay as they are.
    // The refused rows hold a day April lacks, an unknown month, hour 25 and no text at all.
    for (const auto& c : cases) {
        uint16_t date = 0, time = 0;
        // The assertion ends the test at the first wrong verdict, before date and time are
        // compared.
        ASSERT_EQ(parseFtnDate(c.text, date, time), c.ok) << c.text;
        if (!c.ok) continue;
        EXPECT_EQ(date, packDate(c.year, c.month, c.day)) << c.text;
        EXPECT_EQ(time, packTime(c.hour, c.minute, c.second)) << c.text;
    }
}

TEST(FtnConvert, MailGoesAsNetmail) {
    const PackedMessage pm = netmailFromBoard(boardMessage(), kOwn, kPeer);
    EXPECT_EQ(pm.fromName, "Ann Admin");
    EXPECT_EQ(pm.toName, "Bob Baker");
    EXPECT_EQ(pm.subject, "Hello there");
    EXPECT_EQ(pm.dateTime, "26 Dec 26  01:39:54");
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments. Point 3 has no place in these four numbers.
    EXPECT_EQ((std::array{pm.origNet, pm.origNode, pm.destNet, pm.destNode}),
              (std::array<uint16_t, 4>{5020, 1, 5020, 2}));
    EXPECT_EQ(pm.attribute, FTN_PRIVATE);
    // The whole text must match, so an extra or misplaced kludge line fails. Only the MSGID serial
    // and the time zone are matched by shape. INTL names the destination first and leaves out the
    // points. CHRS starts a literal of its own because its C is a hex digit and would turn \x01
    // into \x1C.
    EXPECT_TRUE(std::regex_match(pm.text, std::regex("\x01INTL 2:5020/2 2:5020/1\r"
                                                     "\x01TOPT 3\r"
                                                     "\x01MSGID: 2:5020/1 [0-9a-f]{8}\r"
                                                     "\x01"
                                                     "CHRS: CP437 2\r"
                                                     "\x01TZUTC: -?[0-9]{4}\r"
                                                     "Hello there\rSecond line \x82t\xe9\r--- Vellmor\r")))
        << pm.text;
}

TEST(FtnConvert, ARoomMessageGoesAsEchomail) {
    MessageRecord m = boardMessage();
    // With no recipient the message is addressed to All.
    m.recipient.clear();
    const PackedMessage pm = echomailFromBoard(m, "TESTAREA", kOwn, *parseFtnAddress("2:5021/9"), "Vellmor Demo");
    EXPECT_EQ(pm.toName, "All");
    // AREA has to come first, and SEEN-BY and PATH follow the origin line. The peer is in another
    // net, so SEEN-BY names both nets in full, while PATH holds only the system that sends.
    EXPECT_TRUE(std::regex_match(pm.text, std::regex("AREA:TESTAREA\r"
                                                     "\x01MSGID: 2:5020/1 [0-9a-f]{8}\r"
                                                     "\x01"
                                                     "CHRS: CP437 2\r"
                                                     "\x01TZUTC: -?[0-9]{4}\r"
                                                     "Hello there\rSecond line \x82t\xe9\r--- Vellmor\r"
                                                     " \\* Origin: Vellmor Demo \\(2:5020/1\\)\r"
                                                     "SEEN-BY: 5020/1 5021/9\r"
                                                     "\x01PATH: 5020/1\r")))
        << pm.text;
    // The same message always gets the same MSGID; another message another one.
    EXPECT_EQ(echomailFromBoard(m, "TESTAREA", kOwn, kPeer, "x").text.substr(0, 40), pm.text.substr(0, 40));
    // The first 40 characters are the AREA line (14) and the MSGID line (26), so the other peer
    // and origin text given here don't count. Only the message number changes, and that alone must
    // change the serial.
    m.msgNo = 18;
    EXPECT_NE(echomailFromBoard(m, "TESTAREA", kOwn, kPeer, "x").text.substr(0, 40), pm.text.substr(0, 40));
}

TEST(FtnConvert, EchomailComesInWithItsOriginAndKey) {
    PacketHeader h;
    h.orig = *parseFtnAddress("2:5020/1");
    h.dest = *parseFtnAddress("2:5020/2");
    PackedMessage pm;
    pm.origNet = 5020, pm.origNode = 1, pm.destNet = 5020, pm.destNode = 2;
    pm.dateTime = "26 Dec 26  01:39:55";
    pm.toName = "All", pm.fromName = "Ann Admin", pm.subject = "Greetings";
    // The author's system is 2:5020/7, but the packet comes from 2:5020/1, so the origin has to be
    // taken from the text and not from the header.
    pm.text =
        "AREA:testarea\r\x01MSGID: 2:5020/7.0 2f1aeb00\rHello there\rSecond line\r--- CrashWrite\r"
        " * Origin: My origin (2:5020/7.0)\rSEEN-BY: 5020/1 2\r\x01PATH: 5020/1\r";
    const InboundMessage in = boardFromFtn(pm, h);
    EXPECT_EQ(in.area, "TESTAREA");
    // Point 0 means no point and is dropped here, whereas the key below keeps the MSGID's own
    // spelling, 2:5020/7.0.
    EXPECT_EQ(in.orig.text(), "2:5020/7");
    EXPECT_EQ(in.originSystem, "My origin");
    EXPECT_EQ(in.key, "TESTAREA 2:5020/7.0 2f1aeb00");
    EXPECT_EQ(in.rec.author, "Ann Admin");
    // All stands for no recipient, the reverse of what echomailFromBoard does.
    EXPECT_EQ(in.rec.recipient, "");
    // The subject differs from the first line, so it is kept as a line before the text. The
    // kludges, tear line, origin, SEEN-BY and PATH are not stored.
    EXPECT_EQ(in.rec.msgText, "Subject: Greetings\nHello there\nSecond line\n");
    EXPECT_EQ(in.rec.dateCode, packDate(126, 12, 26));
    EXPECT_EQ(in.rec.timeCode, packTime(1, 39, 55));

    // Without a MSGID the key is a digest of the message: the same for the same message only.
    pm.text = "AREA:TESTAREA\rHello\r";
    // pm keeps its names, subject and date from above, so the two keys compared here differ by one
    // character of text only.
    const std::string key = boardFromFtn(pm, h).key;
    EXPECT_TRUE(std::regex_match(key, std::regex("TESTAREA #[0-9a-f]{8}"))) << key;
    pm.text = "AREA:TESTAREA\rHello!\r";
    EXPECT_NE(boardFromFtn(pm, h).key, key);
}

// What other systems call their people and themselves reaches the readers' headers: it holds no
// control characters, so no escape sequence of a peer's reaches a caller's terminal.
TEST(FtnConvert, NamesFromAnotherSystemHoldNoControlCharacters) {
    PacketHeader h;
    h.orig = *parseFtnAddress("2:5020/1");
    h.dest = *parseFtnAddress("2:5020/2");
    PackedMessage pm;
    pm.dateTime = "26 Dec 26  01:39:55";
    pm.fromName = "Ann\x1b[2J Admin", pm.toName = "Bob\x07 Baker", pm.subject = "Hi";
    pm.text = "AREA:TESTAREA\rHello\r * Origin: My\x1b]0;title\x07 origin (2:5020/7)\r";
    InboundMessage in = boardFromFtn(pm, h);
    // Only the control byte goes: ESC is dropped and the printable [2J after it stays as plain
    // text.
    EXPECT_EQ(in.rec.author, "Ann[2J Admin");
    EXPECT_EQ(in.originSystem, "My]0;title origin");
    pm.text = "Hello\r";  // netmail: the addressee's name too
    in = boardFromFtn(pm, h);
    EXPECT_EQ(in.rec.recipient, "Bob Baker");
}

TEST(FtnConvert, NetmailComesInWithItsAddresses) {
    PacketHeader h;
    h.orig = *parseFtnAddress("2:5020/2");
    h.dest = *parseFtnAddress("2:5020/1");
    // The sender's address differs from the packet's 2:5020/2 in zone, net, node and point, so a
    // result taken from the header would show at once.
    const PackedMessage pm =
        netmailFromBoard(boardMessage(), *parseFtnAddress("3:7/8.9"), *parseFtnAddress("2:5020/1"));
    const InboundMessage in = boardFromFtn(pm, h);
    // An empty area marks netmail; in the key, NETMAIL stands in the area's place.
    EXPECT_EQ(in.area, "");
    EXPECT_EQ(in.orig.text(), "3:7/8.9");  // INTL and FMPT
    EXPECT_EQ(in.dest.text(), "2:5020/1");
    EXPECT_EQ(in.rec.recipient, "Bob Baker");
    // The subject is the text's first line: nothing is put before the text.
    EXPECT_EQ(in.rec.msgText, boardMessage().msgText);
    EXPECT_TRUE(std::regex_match(in.key, std::regex("NETMAIL 3:7/8.9 [0-9a-f]{8}"))) << in.key;
}

TEST(FtnConvert, SubjectIsTheFirstLineCutAtABlank) {
    EXPECT_EQ(subjectOf("  Short one\nrest"), "Short one");
    // The line has 81 characters and the limit is 71, so it is cut at the blank after the 60 a's.
    EXPECT_EQ(subjectOf(std::string(60, 'a') + " " + std::string(20, 'b')), std::string(60, 'a'));
    // Without a blank the cut falls at 71 characters, which with the closing NUL fill the 72 bytes
    // of an FTN subject.
    EXPECT_EQ(subjectOf(std::string(80, 'c')), std::string(71, 'c'));
    EXPECT_EQ(subjectOf(""), "");
}

}  // namespace vlmr

namespace vlmr {

TEST(FtnConvert, TextInAnotherCharacterSetComesInAsCp437) {
    PacketHeader h;
    h.orig = *parseFtnAddress("2:5020/1");
    h.dest = *parseFtnAddress("2:5020/2");
    PackedMessage pm;
    pm.fromName = "Jos\xc3\xa9";
    pm.subject = "Men\xc3\xbc";
    const struct {
        const char* chrs;
        std::string body;
        std::string stored;
    } cases[] = {
        // é, a box line, the euro sign (not in CP437), a cut-off sequence
        {"UTF-8 4", "Caf\xc3\xa9 \xe2\x94\x80 \xe2\x82\xac \xc3", "Caf\x82 \xc4 ? ?"},
        {"LATIN-1 2", "Caf\xe9 \xb0", "Caf\x82 \xf8"},
        {"CP437 2", "Caf\x82 \xc4", "Caf\x82 \xc4"},
        {"", "Caf\x82 \xc4", "Caf\x82 \xc4"},
    };
    for (const auto& c : cases) {
        // A row with an empty chrs gets no CHRS line at all, and its body must be stored byte for
        // byte.
        pm.text = std::string(*c.chrs ? "\x01"
                                        "CHRS: "
                                      : "") +
                  c.chrs + (*c.chrs ? "\r" : "") + c.body + "\r";
        const InboundMessage in = boardFromFtn(pm, h);
        // The names are UTF-8 bytes in every row, so author and subject are compared only where
        // the message declares UTF-8.
        if (std::string_view(c.chrs).substr(0, 5) == "UTF-8") {
            EXPECT_EQ(in.rec.author, "Jos\x82");
            EXPECT_EQ(in.rec.msgText, "Subject: Men\x81\n" + c.stored + "\n");
        } else {
            // The stored text starts with the Subject line; the comparison begins after its line
            // break.
            EXPECT_EQ(in.rec.msgText.substr(in.rec.msgText.find('\n') + 1), c.stored + "\n") << c.chrs;
        }
    }
}

}  // namespace vlmr
