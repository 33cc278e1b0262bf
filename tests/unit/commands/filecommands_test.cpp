// The file commands over real telnet: a logged-in caller in a directory room, the board's telnet
// virtual modem, and lrzsz as the caller's program behind a small telnet relay.
#include "commands/filecommands.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "core/board.h"
#include "core/stringutil.h"
#include "msgs/msgread.h"
#include "platform/telnetmodem.h"
#include "tests/support/capture.h"
#include "tests/support/messageboard.h"
#include "tests/support/telnetcaller.h"

namespace vlmr {

namespace {

std::vector<uint8_t> pattern(size_t size, uint32_t seed) {
    std::vector<uint8_t> v(size);
    uint32_t x = seed;
    for (size_t i = 0; i < size; ++i) {
        x = x * 1664525u + 1013904223u;
        // every byte value in the first 256, then random ones
        v[i] = i < 256 ? static_cast<uint8_t>(255 - i) : static_cast<uint8_t>(x >> 24);
    }
    return v;
}

struct TelnetFileBoard : MessageBoard {
    TelnetFileBoard() {
        TelnetModemOptions o;
        o.port = 0;
        o.ringIntervalMs = 60;
        modem = std::make_unique<TelnetModem>(o);
        EXPECT_TRUE(modem->init());
        b.line = modem.get();
        b.console = &console;
        b.dszPath.value = builtProgram("app/vlmrdsz");
        mkdir("files", 0700);
        mkdir("caller", 0700);
        addRoom(3, "Files", ROOM_DIRECTORY | ROOM_DOWNLOAD | ROOM_UPLOAD | ROOM_VISIBLEDIR);
        RoomRecord r = room(3);
        r.dirPath = "files";
        writeRoom(b, 3, r);
        loadRoom(b, 3);
        logIn(addUser("Ann Caller"));
        callerFd = connectLoopback(modem->boundPort());
        answer();
    }
    ~TelnetFileBoard() {
        if (callerFd >= 0) close(callerFd);
    }

    // Waits for the ring and answers: the call is up.
    void answer() {
        std::string heard;
        for (int i = 0; i < 300 && heard.find("RING") == std::string::npos; ++i) {
            pollfd p{modem->waitFd(), POLLIN, 0};
            poll(&p, 1, 10);
            modem->service();
            for (int c; (c = modem->receive()) >= 0;) heard += static_cast<char>(c);
        }
        for (char c : std::string("ATA\r")) modem->transmit(static_cast<uint8_t>(c));
        for (int c; (c = modem->receive()) >= 0;) {}
        ASSERT_TRUE(modem->status().carrier);
        b.call.online = true;
    }

    // Runs the command with the caller's program on the other side; the program's exit code.
    int transfer(bool read, int code, const std::string& arg, TelnetCallerScript script,
                 std::vector<std::string> args) {
        int exitCode = -1;
        std::thread caller([&] { exitCode = runTelnetCaller(callerFd, script, args, dir.path() + "/caller"); });
        b.call.menuArg = arg;
        EXPECT_TRUE(read ? fileReadCommand(b, code) : fileEnterCommand(b, code));
        // what the board still says after the transfer reaches the caller, who then hangs up
        for (int i = 0; i < 5; ++i) modem->service();
        caller.join();
        return exitCode;
    }

    CapturedConsole console;
    std::unique_ptr<TelnetModem> modem;
    int callerFd = -1;
};

const TelnetCallerScript kDownloadAnswers{{{"? (Y/N)", "n"}, {"transfer? (Y/N)", "y"}}};

struct DownloadCase {
    const char* label;
    int code;
    std::vector<std::string> receiver;
    const char* storedAs;  // in caller/
    bool filler;           // Xmodem: the last block's Ctrl-Z filler stays
};

class TelnetDownload : public testing::TestWithParam<DownloadCase> {};

TEST_P(TelnetDownload, ArrivesByteForByte) {
    const auto& c = GetParam();
    TelnetFileBoard fb;
    auto data = pattern(1 << 20, 17);
    writeBytes("files/data.bin", data);
    EXPECT_EQ(fb.transfer(true, c.code, "data.bin", kDownloadAnswers, c.receiver), 0);
    auto got = readBytes(std::string("caller/") + c.storedAs);
    if (c.filler && got.size() > data.size()) got.resize(data.size());
    EXPECT_TRUE(got == data) << got.size();
}

INSTANTIATE_TEST_SUITE_P(Telnet, TelnetDownload,
                         testing::Values(DownloadCase{"Zmodem", 93, {"rz", "-b"}, "data.bin", false},
                                         DownloadCase{"Ymodem", 92, {"rb"}, "data.bin", false},
                                         DownloadCase{"Xmodem", 91, {"rx", "-c", "got"}, "got", true}),
                         [](const auto& param) { return std::string(param.param.label); });

struct UploadCase {
    const char* label;
    int code;
    std::vector<std::string> sender;
    const char* ready;
};

class TelnetUpload : public testing::TestWithParam<UploadCase> {};

// A single upload is held under its dated name, listed in upl_move.dat and announced in the Aide room.
TEST_P(TelnetUpload, IsHeldByteForByte) {
    const auto& c = GetParam();
    TelnetFileBoard fb;
    auto data = pattern(1 << 20, 23);
    writeBytes("caller/up.bin", data);
    TelnetCallerScript script{
        {{"? (Y/N)", "n"}, {"room for file", "\r"}, {"short description", "test data\r"}, {c.ready, "y"}}};
    EXPECT_EQ(fb.transfer(false, c.code, "up.bin", script, c.sender), 0);
    auto got = readBytes("files/20260314.000");
    if (got.size() > data.size() && std::string(c.label) == "Xmodem1K") got.resize(data.size());
    EXPECT_TRUE(got == data) << got.size();
    EXPECT_EQ(readText("files/upl_move.dat"),
              "files/20260314.000|up.bin\x01Test data\x02\x03"
              "Ann Caller\n");
}

INSTANTIATE_TEST_SUITE_P(Telnet, TelnetUpload,
                         testing::Values(UploadCase{"Zmodem", 52, {"sz", "-b", "up.bin"}, "Zmodem upload? (Y/N)"},
                                         UploadCase{"Ymodem", 51, {"sb", "up.bin"}, "Ymodem upload? (Y/N)"},
                                         UploadCase{"Xmodem1K", 50, {"sx", "-k", "up.bin"}, "Xmodem upload? (Y/N)"}),
                         [](const auto& param) { return std::string(param.param.label); });

TEST(TelnetBatch, AZmodemBatchUploadIsListedForTheAides) {
    TelnetFileBoard fb;
    auto a = pattern(5000, 1), big = pattern(1 << 20, 2);
    writeBytes("caller/a.bin", a);
    writeBytes("caller/big.bin", big);
    TelnetCallerScript script{{{"? (Y/N)", "n"}, {"batch upload? (Y/N)", "y"}}};
    EXPECT_EQ(fb.transfer(false, 65, "", script, {"sz", "-b", "a.bin", "big.bin"}), 0);
    EXPECT_EQ(readBytes("files/a.bin"), a);
    EXPECT_EQ(readBytes("files/big.bin"), big);
    std::string list = readText("files/upl_move.dat");
    EXPECT_NE(list.find("files/a.bin|a.bin\x01\x02\x03"
                        "Ann Caller\n"),
              std::string::npos)
        << list;
    EXPECT_NE(list.find("files/big.bin|big.bin\x01\x02\x03"
                        "Ann Caller\n"),
              std::string::npos)
        << list;
    struct stat st;
    EXPECT_NE(stat("files/zupfiles.id", &st), 0) << "the list file is deleted once read";
}

// A sender's file name that holds an escape sequence (here one that clears the screen) reaches nobody's
// terminal: the file is stored with the control character made '_', and the aides' list of uploads and
// the notice in the Aide room hold that name.
TEST(TelnetBatch, ANameWithAnEscapeSequenceIsStoredWithoutIt) {
    TelnetFileBoard fb;
    const std::string hostile = "a\x1b[2Jb.txt";
    writeBytes("caller/" + hostile, pattern(100, 3));
    TelnetCallerScript script{{{"? (Y/N)", "n"}, {"batch upload? (Y/N)", "y"}}};
    EXPECT_EQ(fb.transfer(false, 65, "", script, {"sz", "-b", hostile}), 0);
    std::string list = readText("files/upl_move.dat");
    size_t bar = list.find('|');
    ASSERT_NE(bar, std::string::npos) << printable(list);
    EXPECT_EQ(list.substr(bar),
              "|a_[2Jb.txt\x01\x02\x03"
              "Ann Caller\n")
        << printable(list);
    const RoomRecord aide = fb.room(AIDE);
    int notices = 0;
    for (const MsgPointer& p : aide.msgList) {
        if (p.msgNo == 0 || findMessage(fb.b, MsgBase::Msg, p.sector, p.msgNo) != p.msgNo) continue;
        const std::string& text = fb.b.call.curMsg.msgText;
        if (text.find("b.txt") == std::string::npos) continue;
        ++notices;
        EXPECT_NE(text.find("a_[2Jb.txt"), std::string::npos) << printable(text);
        EXPECT_EQ(text.find('\x1b'), std::string::npos) << printable(text);
    }
    EXPECT_EQ(notices, 1);
}

}  // namespace

}  // namespace vlmr
