// Downloads and uploads over a real line: estimates, passwords, holding names, the batch list, plain
// text, and uploads that fail.
#include <fmt/printf.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include "core/board.h"
#include "core/timer.h"
#include "extern/filepassword.h"
#include "files/download.h"
#include "files/transfertime.h"
#include "files/upload.h"
#include "formats/userrecord.h"
#include "platform/portmap.h"
#include "tests/support/capture.h"
#include "tests/support/ptyport.h"
#include "tests/unit/files/transferpeer.h"
#include "text/textresource.h"

namespace vlmr {

namespace {

TEST(TransferTime, Estimates) {
    struct Case {
        uint16_t rate10;
        uint8_t protocol;  // 'Z' for the Zmodem rule
        uint32_t size;
        uint32_t seconds;
    } cases[] = {
        {240, 'X', 18200, 100},  // 240 × 76 % = 182 characters a second: 1:40
        {240, 'Y', 18200, 80},   // 240 × 94 % = 225: 1:20
        {30, 'X', 2910, 100},    // 300 bps: 97 %
        {30, 'Y', 3000, 100},    // 100 %
        {120, 'X', 10320, 100},  // 1200 bps: 86 %
        {120, 'Y', 11640, 100},  // 97 %
        {0, 'X', 999999, 0},     // no line speed, no estimate
        {120, 'Z', 12000, 105},  // 100 + 5
        {0, 'Z', 12000, 0},
    };
    for (const auto& c : cases) {
        uint32_t got =
            c.protocol == 'Z' ? zmodemSeconds(c.rate10, c.size) : protocolSeconds(c.rate10, c.protocol, c.size);
        EXPECT_EQ(got, c.seconds) << c.rate10 << " " << c.protocol << " " << c.size;
    }
    // two files of 12,000 bytes at 1200 bps: 3:30
    EXPECT_EQ(2 * zmodemSeconds(120, 12000), 210u);
}

// The line of the port map `map` for port 0, with the line rate its connect result gave.
std::unique_ptr<Line> mappedLine(const std::string& map, Board& b, uint16_t lineRate10) {
    PortMap m;
    EXPECT_TRUE(parsePortMap(map, "vlmrport.sys", m).ok()) << map;
    std::unique_ptr<Line> line;
    EXPECT_TRUE(openLine(0, m, ModemTexts{}, line).ok()) << map;
    b.line = line.get();
    b.call.lineRate10 = lineRate10;
    return line;
}

// The telnet line reports a modem speed (CONNECT 38400) it does not have: it is priced at what it
// carries, a serial modem at its line rate.
TEST(TransferTime, ALineIsPricedAtWhatItCarries) {
    PtyPort port;
    struct Case {
        std::string map;
        uint16_t lineRate10;  // from the connect result
        uint32_t pricedRate10;
    } cases[] = {
        {"0 telnet 127.0.0.1:0", 3840, 1'000'000},  // the default: 10 Mbit/s
        {"0 telnet 127.0.0.1:0 transfer-rate=56000", 3840, 5600},
        {"0 telnet 127.0.0.1:0", 0, 0},  // no call on the line: no estimate
        {"0 serial " + port.slave, 240, 240},
        {"0 serial " + port.slave, 3840, 3840},
    };
    for (const auto& c : cases) {
        Board b;
        auto line = mappedLine(c.map, b, c.lineRate10);
        EXPECT_EQ(pricedRate10(b), c.pricedRate10) << c.map << " at " << c.lineRate10;
    }
    PortMap m;
    for (const char* bad : {"transfer-rate=299", "transfer-rate=4000000001", "transfer-rate=fast", "transfer-rate="})
        EXPECT_FALSE(parsePortMap(std::string("0 telnet 127.0.0.1:0 ") + bad, "vlmrport.sys", m).ok()) << bad;
    // 100 MB by Zmodem: 1:49 on the telnet line, over 12 hours at 2400 bps
    EXPECT_EQ(zmodemSeconds(1'000'000, 100u << 20), 109u);
    EXPECT_EQ(zmodemSeconds(240, 100u << 20), 458751u);
}

TEST(Download, NotEnoughTimeLeftSendsNothing) {
    FilesBoard fb;
    fb.b.call.lineRate10 = 240;
    writeBytes("room/f.bin", everyByte(61 * 182));  // 61 seconds by Xmodem
    fb.b.call.transfer.protocol = 'X';
    fb.b.call.callLimit = 10;
    startTimer(fb.b.clock, fb.b.call.callTimer, 60);
    std::string shown = fb.line.receivedDuring([&] { downloadFile(fb.b, "room/f.bin"); });
    EXPECT_NE(shown.find(fetchText(fb.b, 41)), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Ready"), std::string::npos) << shown;
    // with no time limit running the download goes ahead (to the question)
    fb.b.call.callLimit = 0;
    shown = answering(fb, {{"(Y/N)", "n"}, {"Xmodem transfer? (Y/N)", "n"}}, [&] { downloadFile(fb.b, "room/f.bin"); });
    EXPECT_NE(shown.find("Estimated time for 11,102 bytes is 1:01"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Ready for Xmodem transfer"), std::string::npos) << shown;
}

// A caller with an hour left asks for 100 MB by Zmodem on a serial line at 2400 bps: refused before
// anything is asked or sent.
TEST(Download, AHundredMegabytesDoNotFitAnHourAt2400Bps) {
    FilesBoard fb;
    PtyPort port;
    auto line = mappedLine("0 serial " + port.slave, fb.b, 240);
    ASSERT_TRUE(line->init());
    File big = openFile("room/big.bin", "wb", Share::None);
    ASSERT_EQ(ftruncate(big.fd(), 100 << 20), 0);  // sparse: made at once
    big.close();
    fb.b.call.callLimit = 60;
    startTimer(fb.b.clock, fb.b.call.callTimer, 3600);
    zmodemDownload(fb.b, "room", "big.bin");
    std::string shown = port.read(4096);
    EXPECT_NE(shown.find(fetchText(fb.b, 41)), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Estimated"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Ready"), std::string::npos) << shown;
    fb.b.line = &fb.line;
}

TEST(Download, PlainTextGoesOutUnchanged) {
    FilesBoard fb;
    std::vector<uint8_t> text{'a', 'b', '\r', '\n', 0x1A, 0xFF, 'z'};
    writeBytes("room/t.txt", text);
    fb.b.call.transfer.protocol = 0;
    std::string shown = fb.line.receivedDuring([&] { downloadFile(fb.b, "room/t.txt"); });
    EXPECT_NE(shown.find(std::string(text.begin(), text.end())), std::string::npos);
}

TEST(FilePassword, Lines) {
    FilesBoard fb;
    writeBytes("room/password.sys", {});
    std::string pw = "never.zip\nlocked.zip   OpenSesame\n";
    writeBytes("room/password.sys", std::vector<uint8_t>(pw.begin(), pw.end()));
    std::string shown = fb.line.receivedDuring([&] { EXPECT_FALSE(checkFilePassword(fb.b, "room/NEVER.ZIP")); });
    EXPECT_NE(shown.find(formatText(fb.b, 12, std::string_view("NEVER.ZIP"))), std::string::npos) << shown;
    EXPECT_TRUE(checkFilePassword(fb.b, "room/free.zip"));
    shown = answering(fb, {{"password for locked.zip", "opensesame\r"}},
                      [&] { EXPECT_TRUE(checkFilePassword(fb.b, "room/locked.zip")); });
    EXPECT_NE(shown.find("password for locked.zip"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("opensesame"), std::string::npos) << "echoed as stars";
    shown = answering(fb, {{"password for locked.zip", "wrong\r"}},
                      [&] { EXPECT_FALSE(checkFilePassword(fb.b, "room/locked.zip")); });
    EXPECT_NE(shown.find(fetchText(fb.b, 2)), std::string::npos) << shown;
}

TEST(HoldingNames, FirstFreeCounterAndNeverAnOverwrite) {
    CallerBoard cb(LocalTime{1994, 5, 23, 10, 0, 0, 0, 1});
    mkdir("up", 0700);
    File first = createUploadFile(cb.b, "up");
    EXPECT_EQ(cb.b.call.transfer.uploadPath, "up/19940523.000");
    File second = createUploadFile(cb.b, "up");
    EXPECT_EQ(cb.b.call.transfer.uploadPath, "up/19940523.001");
    writeBytes("up/19940523.002", {9});
    File third = createUploadFile(cb.b, "up");
    EXPECT_EQ(cb.b.call.transfer.uploadPath, "up/19940523.003");
    EXPECT_EQ(readBytes("up/19940523.002"), std::vector<uint8_t>{9});
    for (int i = 4; i < 200; ++i) writeBytes(fmt::sprintf("up/19940523.%03d", i), {});
    EXPECT_FALSE(createUploadFile(cb.b, "up"));
}

TEST(BatchList, QuotedValues) {
    struct Case {
        const char* line;
        const char* name;
        const char* room;
        const char* description;
    } cases[] = {
        {R"("a.zip" "Files" "A file")", "a.zip", "Files", "A file"},
        {R"("abcdefghijklm" "r" "d")", "abcdefghijk", "r", "d"},  // 13 characters: cut to 11
        {R"("x" "" "say \"hi\" \\ \^")", "x", "", "say \"hi\" \\ ^"},
        {R"("x" "r" "a\nb\Rc\q^Gd^1")", "x", "r", "a\nb\rc\ad"},
        {R"("x" "only two")", "x", "only two", ""},
        {R"("x" "r" "ends\)", "x", "r", "ends"},
    };
    for (const auto& c : cases) {
        std::string line = c.line;
        size_t pos = 0;
        EXPECT_EQ(readQuotedValue(line, pos, 12), c.name) << c.line;
        EXPECT_EQ(readQuotedValue(line, pos, 19), c.room) << c.line;
        EXPECT_EQ(readQuotedValue(line, pos, 128), c.description) << c.line;
    }
}

TEST(Upload, PlainTextEndsAtControlZAndIsHeld) {
    FilesBoard fb;
    std::vector<UploadNotice> notices;
    answering(fb,
              {{"room for file", "\r"},
               {"short description", "an UPLOAD of notes by ibm\r"},
               {"Ready for Ascii upload", "y"},
               {"Yes", std::string("line one\r\nline two\x1a", 19)}},
              [&] { notices = receiveUpload(fb.b, 0, "notes.txt"); });
    std::string held = "room/20260314.000";
    EXPECT_EQ(readText(held), std::string("line one\r\nline two\x1a", 19));
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_TRUE(notices[0].inAideRoom);
    EXPECT_EQ(notices[0].text, "File notes.txt uploaded as " + held + " into Files by Ann Caller");
    EXPECT_EQ(readText("room/upl_move.dat"), held +
                                                 "|notes.txt\x01"
                                                 "An upload of notes by IBM\x02\x03"
                                                 "Ann Caller\n");
    EXPECT_TRUE(fb.b.call.transfer.uploadPath.empty());
}

TEST(Upload, MissingDirectoryReceivesNothing) {
    FilesBoard fb;
    fb.b.call.roombuf.dirPath = "nowhere/";
    std::vector<UploadNotice> notices;
    std::string shown = fb.line.receivedDuring([&] { notices = receiveUpload(fb.b, 'X', "a.zip"); });
    EXPECT_NE(shown.find(fetchText(fb.b, 145)), std::string::npos);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].text, "Can't find upload directory \"nowhere\"!");
}

// Nothing the caller's side sends after a receive has ended reaches the next prompt as keys.
bool lineIsQuiet(CallerBoard& cb) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    uint8_t buf[64];
    return cb.b.term.typeAhead.empty() && cb.b.line->readBlock(buf) == 0;
}

// The disk fills during an Xmodem upload: nothing half-stored stays or is announced as stored, the
// sender is told to stop, and none of what it still sends is taken as commands.
TEST(Upload, AFullDiskFailsTheUploadAndKeepsNothing) {
    FilesBoard fb;
    writeBytes("source.bin", everyByte(40000));
    struct rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, SIG_IGN);
    Process peer;
    std::vector<UploadNotice> notices;
    struct rlimit small = old;
    small.rlim_cur = 10000;
    setrlimit(RLIMIT_FSIZE, &small);
    answering(
        fb, {{"room for file", "\r"}, {"short description", "desc\r"}, {"Xmodem upload? (Y/N)", "y"}},
        [&] { notices = receiveUpload(fb.b, 'X', "big.bin"); },
        [&] {
            peer = startPeer(fb, {"sx", "source.bin"});
        });
    setrlimit(RLIMIT_FSIZE, &old);
    // lrzsz's sender would try each block again for more than a minute and a half
    int code = -1;
    for (int i = 0; i < 300 && code < 0; ++i) {
        code = pollProcess(peer);
        if (code < 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_GT(code, 0) << "the sender stopped at the cancel";
    if (code < 0) kill(peer.pid, SIGKILL);
    waitProcess(peer);
    signal(SIGXFSZ, SIG_DFL);
    EXPECT_TRUE(lineIsQuiet(fb));
    struct stat st;
    EXPECT_NE(stat("room/20260314.000", &st), 0) << "the partial file is removed";
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].text, "Ann Caller failed to upload big.bin");
    EXPECT_NE(stat("room/upl_move.dat", &st), 0);
}

// A plain-text upload ends at the Ctrl-Z; what the caller's program sends after it are not commands.
TEST(Upload, BytesAfterTheControlZOfAPlainTextUploadAreDropped) {
    FilesBoard fb;
    std::string file("text\r\n\x1a", 7);
    answering(fb,
              {{"room for file", "\r"},
               {"short description", "notes\r"},
               {"Ready for Ascii upload", "y"},
               {"Yes", file + "FRead this\r\x1a\x1a"}},
              [&] { receiveUpload(fb.b, 0, "notes.txt"); });
    EXPECT_EQ(readText("room/20260314.000"), file);
    EXPECT_TRUE(lineIsQuiet(fb));
}

}  // namespace

}  // namespace vlmr
