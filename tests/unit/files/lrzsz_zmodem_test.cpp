// Zmodem through the board: the transfer program (vlmrdsz over lrzsz) on the board's side, relayed
// over the caller's line, and lrzsz as the caller.
#include <gtest/gtest.h>
#include <unistd.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "core/board.h"
#include "files/transferprogram.h"
#include "files/upload.h"
#include "term/carrier.h"
#include "tests/support/boarddir.h"
#include "tests/unit/files/transferpeer.h"

namespace {

struct ZmodemBoard : CallerBoard {
    ZmodemBoard() {
        b.dszPath.value = builtProgram("app/vlmrdsz");
        b.modcfg.zmodemSendFormat = "port %d sz %s";
        b.modcfg.zmodemReceiveFormat = "port %d rz %s";
        b.modcfg.zmodemBatchFormat = "port %d rz";
        mkdir("room", 0700);
        mkdir("caller", 0700);
    }
    int run(const std::string& format, const std::string& path = "", const std::string& where = "") {
        return runTransferProgram(b, formatTransferCommand(format, 1, path), where);
    }
};

TEST(Zmodem, DownloadsArriveByteForByte) {
    ZmodemBoard zb;
    auto every = everyByte(70000);
    auto random = randomBytes(1 << 20, 5), big = randomBytes(16 << 20, 6);
    writeBytes("room/every.bin", every);
    writeBytes("room/random.bin", random);
    writeBytes("room/big.bin", big);
    Process peer = startPeer(zb, {"rz", "-b"}, zb.dir.path() + "/caller");
    EXPECT_EQ(zb.run(zb.b.modcfg.zmodemSendFormat, "room/*.BIN"), 0);
    EXPECT_EQ(waitProcess(peer), 0);
    EXPECT_EQ(readBytes("caller/every.bin"), every);
    EXPECT_EQ(readBytes("caller/random.bin"), random);
    EXPECT_TRUE(readBytes("caller/big.bin") == big);
}

TEST(Zmodem, TwentyDownloadsInARowDoNotStall) {
    ZmodemBoard zb;
    auto data = randomBytes(50000, 11);
    writeBytes("room/f.bin", data);
    for (int i = 0; i < 20; ++i) {
        Process peer = startPeer(zb, {"rz", "-b", "-y"}, zb.dir.path() + "/caller");
        ASSERT_EQ(zb.run(zb.b.modcfg.zmodemSendFormat, "room/f.bin"), 0) << "download " << i;
        ASSERT_EQ(waitProcess(peer), 0) << "download " << i;
        ASSERT_EQ(readBytes("caller/f.bin"), data) << "download " << i;
    }
}

TEST(Zmodem, ASingleUploadFillsTheHoldingFile) {
    ZmodemBoard zb;
    auto data = randomBytes(300000, 3);
    writeBytes("caller/up.bin", data);
    File holding = createUploadFile(zb.b, "room");
    ASSERT_TRUE(holding);
    holding.close();
    std::string held = zb.b.call.transfer.uploadPath;
    Process peer = startPeer(zb, {"sz", "-b", "up.bin"}, zb.dir.path() + "/caller");
    EXPECT_EQ(zb.run(zb.b.modcfg.zmodemReceiveFormat, held), 0);
    EXPECT_EQ(waitProcess(peer), 0);
    EXPECT_EQ(readBytes(held), data);
    // nothing else was left in the room
    struct stat st;
    EXPECT_NE(stat("room/up.bin", &st), 0);
}

TEST(Zmodem, ABatchUploadListsItsFilesAndOverwritesNothing) {
    ZmodemBoard zb;
    auto a = everyByte(4000), c = randomBytes(1 << 20, 9);
    writeBytes("caller/a.bin", a);
    writeBytes("caller/c.bin", c);
    writeBytes("room/a.bin", {1, 2, 3});  // already there: must stay as it is
    // names of the room's own files: a caller's list of uploads to move, download passwords
    writeBytes("caller/UPL_MOVE.DAT", {'x', '|', 'y'});
    writeBytes("caller/password.sys", {'*'});
    Process peer =
        startPeer(zb, {"sz", "-b", "a.bin", "c.bin", "UPL_MOVE.DAT", "password.sys"}, zb.dir.path() + "/caller");
    EXPECT_EQ(zb.run(zb.b.modcfg.zmodemBatchFormat, "", "room"), 0);
    EXPECT_EQ(waitProcess(peer), 0);
    EXPECT_EQ(readBytes("room/a.bin"), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(readBytes("room/a.bin.1"), a);
    EXPECT_EQ(readBytes("room/c.bin"), c);
    std::string list = readText("room/zupfiles.id");
    EXPECT_NE(list.find("\"a.bin.1\" \"\" \"\""), std::string::npos) << list;
    EXPECT_NE(list.find("\"c.bin\" \"\" \"\""), std::string::npos) << list;
    EXPECT_EQ(readBytes("room/UPL_MOVE.DAT.1"), (std::vector<uint8_t>{'x', '|', 'y'}));
    EXPECT_EQ(readBytes("room/password.sys.1"), (std::vector<uint8_t>{'*'}));
    EXPECT_NE(access("room/UPL_MOVE.DAT", F_OK), 0);
    EXPECT_NE(access("room/password.sys", F_OK), 0);
}

// The caller's sender dies in the middle of the file and the line drops: the transfer program is hung
// up, the call ends, and the holding file keeps only what arrived.
TEST(Zmodem, ASenderThatStopsMidFileEndsTheCall) {
    ZmodemBoard zb;
    auto data = randomBytes(16 << 20, 1);
    writeBytes("caller/big.bin", data);
    File holding = createUploadFile(zb.b, "room");
    holding.close();
    std::string held = zb.b.call.transfer.uploadPath;
    Process peer = startPeer(zb, {"sz", "-b", "big.bin"}, zb.dir.path() + "/caller");
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        kill(peer.pid, SIGKILL);
        zb.line.hangUpCaller();
    });
    EXPECT_THROW(zb.run(zb.b.modcfg.zmodemReceiveFormat, held), CarrierLost);
    stopper.join();
    waitProcess(peer);
    EXPECT_LT(readBytes(held).size(), data.size());
    // the transfer program cleaned up after itself: the holding file is all there is
    std::string listing;
    runProgram("/bin/ls", "-A room", "", listing);
    EXPECT_EQ(listing, held.substr(5) + "\n");
}

}  // namespace
