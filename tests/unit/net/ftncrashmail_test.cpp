// Against CrashMail (Debian's crashmail): what packForNode writes, tossed by crashmail into *.MSG
// areas, holds the right from, to, subject, area and text; what crashwrite makes, tossed by
// tossInbound, reaches the addressee's mailbox and the shared room as the board's readers show them.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "net/ftnpack.h"
#include "net/ftntoss.h"
#include "posting/commit.h"
#include "tests/support/boarddir.h"
#include "tests/unit/net/ftnboard.h"

namespace vlmr {

namespace {

// A message as FTS-0001 stores it in a *.MSG file: from, to, subject and date at fixed places, the
// text from byte 190.
struct StoredMsg {
    std::string from, to, subject, date, text;
};

// Cuts the field at its first NUL; a field filled to its last byte has none and is returned at
// full width. The start must not lie past the end of bytes, or substr throws.
std::string field(const std::string& bytes, size_t at, size_t width) {
    std::string s = bytes.substr(at, width);
    return s.substr(0, s.find('\0'));
}

// Reads the messages of one area in the order of their file names. A directory that can't be
// opened gives an empty list, just as an area without messages does.
std::vector<StoredMsg> msgArea(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            // The length is tested first because size() - 4 would wrap round for a shorter name.
            // 1.msg is passed over: in *.MSG areas it keeps the high water mark and is no message.
            if (n.size() > 4 && n.substr(n.size() - 4) == ".msg" && n != "1.msg") names.push_back(n);
        }
        closedir(d);
    }
    // readdir promises no order. The sort is by text, so 10.msg would come before 2.msg.
    std::sort(names.begin(), names.end());
    std::vector<StoredMsg> out;
    for (const std::string& n : names) {
        const std::string bytes = FtnBoard::get(dir + "/" + n);
        // A file shorter than the 190-byte header is no message, and reading its text at 190 could
        // throw.
        if (bytes.size() < 190) continue;
        // From, to, subject and date take 36, 36, 72 and 20 bytes, so they end at byte 164. The
        // header bytes from there to 190 are not read.
        out.push_back({field(bytes, 0, 36), field(bytes, 36, 36), field(bytes, 72, 72), field(bytes, 144, 20),
                       field(bytes, 190, std::string::npos)});
    }
    return out;
}

// Gives the absolute path that the settings put before each directory, or "." when the system
// can't tell it.
std::string cwd() {
    char buf[4096];
    return getcwd(buf, sizeof buf) ? buf : ".";
}

// crashmail's settings: it is the hub, 2:5020/1, and this board (2:5020/2) its node.
void writeCrashmailSettings(const std::string& here) {
    // mkdir makes one level at a time, so cm has to come before the directories in it.
    for (const char* d : {"cm", "cm/in", "cm/out", "cm/tmp", "cm/netmail", "cm/bad", "cm/testarea"}) mkdir(d, 0700);
    // INBOUND is the directory the tests put packets in, and PACKETDIR the one they fetch the
    // hub's packets from. With DUPEMODE BAD a repeated message goes to cm/bad and not to its area.
    FtnBoard::put("cm/crashmail.prefs",
                  "SYSOP \"Hub Sysop\"\n"
                  "LOGFILE \"" +
                      here +
                      "/cm/crashmail.log\"\n"
                      "LOGLEVEL 3\n"
                      "DUPEFILE \"" +
                      here +
                      "/cm/dupes\" 200\n"
                      "DUPEMODE BAD\n"
                      "INBOUND \"" +
                      here +
                      "/cm/in\"\n"
                      "OUTBOUND \"" +
                      here +
                      "/cm/out\"\n"
                      "TEMPDIR \"" +
                      here +
                      "/cm/tmp\"\n"
                      "CREATEPKTDIR \"" +
                      here +
                      "/cm/tmp\"\n"
                      "PACKETDIR \"" +
                      here +
                      "/cm/out\"\n"
                      "STATSFILE \"" +
                      here +
                      "/cm/stats\"\n"
                      "AKA 2:5020/1\n"
                      "NODE 2:5020/2 \"\" \"\"\n"
                      "NETMAIL \"NETMAIL\" 2:5020/1 MSG \"" +
                      here +
                      "/cm/netmail\"\n"
                      "AREA \"BAD\" 2:5020/1 MSG \"" +
                      here +
                      "/cm/bad\"\n"
                      "AREA \"TESTAREA\" 2:5020/1 MSG \"" +
                      here +
                      "/cm/testarea\"\n"
                      "EXPORT 2:5020/2\n");
}

// A message posted in the room `slot` (FtnBoard::post); the test fails when it is not stored.
void post(FtnBoard& t, int slot, const std::string& author, const std::string& text, const std::string& netDest,
          const std::string& recipient = "") {
    // A failed ASSERT leaves only this helper: the calling test is marked as failed but runs on.
    ASSERT_TRUE(t.post(slot, author, text, netDest, recipient));
}

}  // namespace

TEST(FtnCrashmail, TossesWhatPackForNodeWrote) {
    FtnBoard t;
    const std::string here = cwd();
    writeCrashmailSettings(here);
    // The two messages cover both ways out: a room message for all sharing nodes becomes echomail,
    // and mail for the node Hub becomes netmail. The byte \x84 shows whether text above 127 passes
    // unchanged.
    post(t, FtnBoard::kEchoes, "Ann Admin", "Hello hub\nfrom the board \x84\n", kAllSharingNodes);
    post(t, MAIL, "Bob Baker", "Dear Carl\nhow are you\n", "Hub", "Carl Crash");
    // The packet is written straight into crashmail's inbound, so no transfer is needed. Comparing
    // the message with "" makes a failure print its reason.
    ASSERT_EQ(packForNode(t.b, t.links, FtnBoard::kHub, "cm/in").message(), "");

    std::string out;
    ASSERT_EQ(runProgram("crashmail", "SETTINGS cm/crashmail.prefs TOSS", "", out), 0) << out;
    // A message crashmail can't place, or takes for a repeat, would be found in cm/bad.
    EXPECT_TRUE(msgArea("cm/bad").empty()) << FtnBoard::get("cm/crashmail.log");

    const std::vector<StoredMsg> echo = msgArea("cm/testarea");
    // The count has to be asserted, since echo[0] is read next.
    ASSERT_EQ(echo.size(), 1u) << out << FtnBoard::get("cm/crashmail.log");
    EXPECT_EQ(echo[0].from, "Ann Admin");
    EXPECT_EQ(echo[0].to, "All");
    EXPECT_EQ(echo[0].subject, "Hello hub");
    EXPECT_EQ(echo[0].date, "14 Mar 26  12:00:00");
    // The text is searched and not compared whole, because kludge lines stand around this part.
    // The subject's line is still in the body, and the origin carries this board's address.
    EXPECT_NE(echo[0].text.find("\rHello hub\rfrom the board \x84\r--- Vellmor\r * Origin: Vellmor Test (2:5020/2)\r"),
              std::string::npos)
        << echo[0].text;
    EXPECT_NE(echo[0].text.find("\x01"
                                "CHRS: CP437 2\r"),
              std::string::npos)
        << echo[0].text;

    const std::vector<StoredMsg> mail = msgArea("cm/netmail");
    ASSERT_EQ(mail.size(), 1u) << FtnBoard::get("cm/crashmail.log");
    EXPECT_EQ(mail[0].from, "Bob Baker");
    EXPECT_EQ(mail[0].to, "Carl Crash");
    EXPECT_EQ(mail[0].subject, "Dear Carl");
    // The hub's address comes first, as the destination, then the board's.
    EXPECT_NE(mail[0].text.find("\x01INTL 2:5020/1 2:5020/2\r"), std::string::npos) << mail[0].text;
    EXPECT_NE(mail[0].text.find("\rDear Carl\rhow are you\r"), std::string::npos) << mail[0].text;

    // The same messages packed again (as after a kill before the spool was cleared) are dupes there.
    post(t, FtnBoard::kEchoes, "Ann Admin", "A second one\n", kAllSharingNodes);
    ASSERT_EQ(packForNode(t.b, t.links, FtnBoard::kHub, "cm/in").message(), "");
    ASSERT_EQ(runProgram("crashmail", "SETTINGS cm/crashmail.prefs TOSS", "", out), 0) << out;
    // Two are the first message and the new one; "Hello hub" stored a second time would make
    // three.
    ASSERT_EQ(msgArea("cm/testarea").size(), 2u);
}

TEST(FtnCrashmail, CrashwritesNetmailAndEchomailReachTheBoard) {
    FtnBoard t;
    FtnBoard::put("t.txt", "Hello Bob\nThis came by FTN.\n");
    // crashwrite chooses its own packet names, so each run gets a directory of its own and its
    // packet can be told from the other's.
    mkdir("cw1", 0700);
    mkdir("cw2", 0700);
    std::string out;
    ASSERT_EQ(runProgram("crashwrite",
                         "DIR cw1 FROMNAME 'Carl Crash' FROMADDR 2:5020/1 TONAME 'Bob Baker' TOADDR 2:5020/2 "
                         "SUBJECT 'Netmail test' TEXT t.txt",
                         "", out),
              0)
        << out;
    // AREA and ORIGIN make this one echomail; the text file is the same as for the netmail.
    ASSERT_EQ(runProgram("crashwrite",
                         "DIR cw2 FROMNAME 'Carl Crash' FROMADDR 2:5020/1 TONAME All TOADDR 2:5020/2 "
                         "SUBJECT 'Echo test' AREA TESTAREA ORIGIN 'Hub origin' TEXT t.txt",
                         "", out),
              0)
        << out;
    // Moves the packets into the board's inbound under fixed names, 1.pkt for the netmail and
    // 2.pkt for the echomail.
    ASSERT_EQ(runProgram("sh",
                         "-c 'for f in cw1/*.pkt; do mv $f inbound/1.pkt; done; "
                         "for f in cw2/*.pkt; do mv $f inbound/2.pkt; done'",
                         "", out),
              0);
    ASSERT_EQ(tossInbound(t.b, t.links, "inbound").message(), "");

    const std::vector<MessageRecord> mail = t.mailOf(t.bob);
    ASSERT_EQ(mail.size(), 1u);
    EXPECT_EQ(mail[0].author, "Carl Crash");
    // "Netmail test" is not the first line of t.txt, so it is stored as a Subject line before the
    // text, and crashwrite's tear line is gone.
    EXPECT_EQ(mail[0].msgText, "Subject: Netmail test\nHello Bob\nThis came by FTN.\n");
    const std::string seenMail = t.shown(MAIL, mailboxEntry(t.user(t.bob), 0));
    // The reader shows the node's name, Hub, and not the address 2:5020/1 that the packet carries.
    EXPECT_NE(seenMail.find(" from Carl Crash @ Hub to Bob Baker "), std::string::npos) << seenMail;
    EXPECT_NE(seenMail.find("Subject: Netmail test"), std::string::npos) << seenMail;

    const std::vector<MessageRecord> echo = t.roomMessages(FtnBoard::kEchoes);
    ASSERT_EQ(echo.size(), 1u);
    EXPECT_EQ(echo[0].author, "Carl Crash");
    EXPECT_EQ(echo[0].msgText, "Subject: Echo test\nHello Bob\nThis came by FTN.\n");
    RoomRecord room = t.room(FtnBoard::kEchoes);
    // New messages stand at the end of the room's list, so the last slot is the one just tossed.
    const std::string seenEcho = t.shown(FtnBoard::kEchoes, room.msgList[listSlots(room) - 1]);
    EXPECT_NE(seenEcho.find(" from Carl Crash @ Hub "), std::string::npos) << seenEcho;
    EXPECT_NE(seenEcho.find("This came by FTN."), std::string::npos) << seenEcho;
}

}  // namespace vlmr

namespace vlmr {

TEST(FtnCrashmail, EchomailTheHubPassesOnReachesTheRoomWithItsOrigin) {
    FtnBoard t;
    // Here crashmail plays the hub between two systems, so its directories and settings must exist
    // before crashwrite writes into cm/in.
    writeCrashmailSettings(cwd());
    FtnBoard::put("t.txt", "Hi from Dora\n");
    std::string out;
    // Dora's system, 2:5020/7, posts to the hub; the hub (crashmail) passes it on to this board.
    ASSERT_EQ(runProgram("crashwrite",
                         "DIR cm/in FROMNAME 'Dora Distant' FROMADDR 2:5020/7 TOADDR 2:5020/1 SUBJECT 'Far away' "
                         "AREA TESTAREA ORIGIN \"Dora's place\" TEXT t.txt",
                         "", out),
              0)
        << out;
    ASSERT_EQ(runProgram("crashmail", "SETTINGS cm/crashmail.prefs TOSS NOSECURITY", "", out), 0) << out;
    // The hub's packets get running numbers as they are moved; more than one makes the last test,
    // and so this step, fail.
    ASSERT_EQ(runProgram("sh",
                         "-c 'n=0; for f in cm/out/*.pkt; do n=$((n+1)); mv $f inbound/$n.pkt; done; "
                         "test $n = 1'",
                         "", out),
              0)
        << FtnBoard::get("cm/crashmail.log");
    ASSERT_EQ(tossInbound(t.b, t.links, "inbound").message(), "");
    const std::vector<MessageRecord> got = t.roomMessages(FtnBoard::kEchoes);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].author, "Dora Distant");
    // The name comes from the origin line and the address is that of Dora's system, though the
    // packet itself came from the hub, 2:5020/1.
    EXPECT_EQ(got[0].originName, "Dora's place");
    EXPECT_EQ(got[0].originId, "2:5020/7");
    EXPECT_EQ(got[0].msgText, "Subject: Far away\nHi from Dora\n");
}

}  // namespace vlmr
