// Zmodem through the board: the transfer program (vlmrdsz over lrzsz) on the board's side, relayed
// over the caller's line, and lrzsz as the caller.
#include <gtest/gtest.h>
#include <unistd.h>

#include <signal.h>
#include <sys/stat.h>

#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <thread>

#include "core/board.h"
#include "core/stringutil.h"
#include "files/transferprogram.h"
#include "files/upload.h"
#include "files/uploadlist.h"
#include "formats/userrecord.h"
#include "term/carrier.h"
#include "tests/support/boarddir.h"
#include "tests/support/capture.h"
#include "tests/unit/files/transferpeer.h"
#include "text/textresource.h"

namespace vlmr {

namespace {

struct ZmodemBoard : FilesBoard {
    ZmodemBoard() {
        b.dszPath.value = builtProgram("app/vlmrdsz");
        b.modcfg.zmodemSendFormat = "port %d sz %s";
        b.modcfg.zmodemReceiveFormat = "port %d rz %s";
        b.modcfg.zmodemBatchFormat = "port %d rz";
        mkdir("caller", 0700);
    }
    int run(const std::string& format, const std::string& path = "", const std::string& where = "") {
        return runTransferProgram(b, formatTransferCommand(format, 1, path), where);
    }
    // A batch upload into the room as the board runs it, with `sender` (lrzsz) as the caller's side.
    std::vector<UploadNotice> batch(std::vector<std::string> sender) {
        std::vector<UploadNotice> notices;
        Process peer;
        answering(
            *this, {{"Ready for Zmodem batch upload", "y"}}, [&] { notices = receiveUpload(b, 'z', ""); },
            [&] { peer = startPeer(*this, sender, dir.path() + "/caller"); });
        waitProcess(peer);
        return notices;
    }
};

// The names in `dir`, sorted.
std::vector<std::string> filesIn(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<UploadListLine> uploadList(const std::string& path) {
    std::vector<UploadListLine> lines;
    std::string text = readText(path);
    for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
        UploadListLine l;
        if (parseUploadListLine(std::string_view(text).substr(at, end - at), l)) lines.push_back(l);
    }
    return lines;
}

// True when a file has begun to arrive in the transfer program's private directory in `dir`.
bool receiving(const std::string& dir) {
    for (const auto& scratch : filesIn(dir)) {
        if (scratch.rfind(".vlmrdsz.", 0) != 0) continue;
        for (const auto& name : filesIn(dir + "/" + scratch)) {
            struct stat st;
            if (stat((dir + "/" + scratch + "/" + name).c_str(), &st) == 0 && st.st_size > 0) return true;
        }
    }
    return false;
}

bool holdsControl(const std::string& s) {
    return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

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
    EXPECT_EQ(readBytes("room/a~1.bin"), a);
    EXPECT_EQ(readBytes("room/c.bin"), c);
    std::string list = readText("room/zupfiles.id");
    EXPECT_NE(list.find("\"a~1.bin\" \"\" \"\""), std::string::npos) << list;
    EXPECT_NE(list.find("\"c.bin\" \"\" \"\""), std::string::npos) << list;
    EXPECT_EQ(readBytes("room/UPL_MO~1.DAT"), (std::vector<uint8_t>{'x', '|', 'y'}));
    EXPECT_EQ(readBytes("room/passwo~1.sys"), (std::vector<uint8_t>{'*'}));
    EXPECT_NE(access("room/UPL_MOVE.DAT", F_OK), 0);
    EXPECT_NE(access("room/password.sys", F_OK), 0);
}

// The sender chooses the names of a batch: a line break would add a line of its own to the batch list,
// an escape would reach whoever lists the room, a name cut to fit the list could name the list itself
// or another file. Every file is stored once, under a listed name that is harmless and its own.
TEST(Zmodem, ABatchStoresHostileNamesAsHarmlessNamesOfTheirOwn) {
    ZmodemBoard zb;
    const std::vector<std::string> sent = {
        "two\n\"x\" \"Files\" \"forged\"",  // a second line for zupfiles.id
        "esc\x1b]0;owned\x07.txt",          // a title change
        "zupfiles.idXY",                    // cut to 11: zupfiles.id
        "password.syX",                     // 12 already, a stored counter makes it longer
        "password.sys",
        "a-very-long-name.tar.gz",
        "KEEP.TXT",  // lrzsz lower-cases it: a file the room has
    };
    writeBytes("room/keep.txt", {7});
    std::vector<std::string> sender = {"sz", "-b"};
    std::map<std::vector<uint8_t>, std::string> contents;
    for (size_t i = 0; i < sent.size(); ++i) {
        auto data = randomBytes(1000 + i, static_cast<uint32_t>(i + 1));
        writeBytes("caller/" + sent[i], data);
        contents[data] = sent[i];
        sender.push_back(sent[i]);
    }
    auto notices = zb.batch(sender);
    auto lines = uploadList("room/upl_move.dat");
    ASSERT_EQ(lines.size(), sent.size()) << readText("room/upl_move.dat");
    EXPECT_EQ(notices.size(), sent.size());
    std::set<std::string> stored;
    for (const auto& l : lines) {
        EXPECT_LE(l.storeAs.size(), 12u) << l.storeAs << ": the board would cut it";
        EXPECT_FALSE(holdsControl(l.storeAs)) << l.storeAs;
        for (const char* own : {"zupfiles.id", "upl_move.dat", "password.sys", "dir.dir"})
            EXPECT_NE(toLowerAscii(l.storeAs), own);
        EXPECT_NE(l.storeAs[0], '.') << l.storeAs;
        EXPECT_EQ(l.received, "room/" + l.storeAs);
        auto it = contents.find(readBytes(l.received));
        ASSERT_NE(it, contents.end()) << l.storeAs << " holds none of the files sent";
        stored.insert(it->second);
    }
    EXPECT_EQ(stored.size(), sent.size()) << "each file sent is stored once";
    EXPECT_EQ(readBytes("room/keep.txt"), std::vector<uint8_t>{7});
    for (const auto& name : filesIn("room")) EXPECT_FALSE(holdsControl(name)) << name;
    EXPECT_NE(access("room/zupfiles.id", F_OK), 0);
}

// Whatever program stands behind dszPath, a line of its batch list names a file it received, or it is
// not listed: not the list itself (a name cut to fit), not a file outside, not one that is not there.
TEST(Zmodem, ABatchListNamesOnlyFilesOfTheUpload) {
    ZmodemBoard zb;
    std::string program = zb.dir.path() + "/batch-program";
    writeBytes(program, {});
    std::string script =
        "#!/bin/sh\n"
        "echo data > real.txt\n"
        "printf '%s\\n' '\"zupfiles.idXYZ\" \"\" \"\"' '\"../../etc/passwd\" \"\" \"\"' '\"missing.txt\" \"\" \"\"' "
        "'\"real.txt\" \"Files\" \"the one\"' > zupfiles.id\n";
    writeBytes(program, std::vector<uint8_t>(script.begin(), script.end()));
    chmod(program.c_str(), 0700);
    zb.b.dszPath.value = program;
    auto notices = zb.batch({"true"});
    auto lines = uploadList("room/upl_move.dat");
    ASSERT_EQ(lines.size(), 1u) << readText("room/upl_move.dat");
    EXPECT_EQ(lines[0].storeAs, "real.txt");
    EXPECT_EQ(lines[0].received, "room/real.txt");
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].text, "File real.txt batch uploaded into Files by Ann Caller");
}

// lrzsz's receiver sets the mode the sender gives, setuid and all: a stored upload is the sysop's alone.
TEST(Zmodem, StoredUploadsArePrivateWhateverModeTheSenderGives) {
    enum class Kind { Holding, Direct, Batch };
    for (Kind kind : {Kind::Holding, Kind::Direct, Kind::Batch}) {
        ZmodemBoard zb;
        writeBytes("caller/up.bin", everyByte(5000));
        writeBytes("caller/open.bin", everyByte(100));
        ASSERT_EQ(chmod("caller/up.bin", 04777), 0);
        ASSERT_EQ(chmod("caller/open.bin", 0666), 0);
        std::string target = "room";
        if (kind == Kind::Holding) {
            File holding = createUploadFile(zb.b, "room");
            holding.close();
            target = zb.b.call.transfer.uploadPath;
        }
        Process peer = startPeer(zb, {"sz", "-b", "up.bin", "open.bin"}, zb.dir.path() + "/caller");
        if (kind == Kind::Batch)
            EXPECT_EQ(zb.run(zb.b.modcfg.zmodemBatchFormat, "", "room"), 0);
        else
            EXPECT_EQ(zb.run(zb.b.modcfg.zmodemReceiveFormat, target), 0);
        waitProcess(peer);
        size_t stored = 0;
        for (const auto& name : filesIn("room")) {
            if (name == "zupfiles.id") continue;
            struct stat st;
            ASSERT_EQ(lstat(("room/" + name).c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0600u) << name << " of kind " << static_cast<int>(kind);
            ++stored;
        }
        EXPECT_EQ(stored, kind == Kind::Holding ? 1u : 2u) << static_cast<int>(kind);
    }
}

// The caller hangs up in the middle of an upload: the call ends, and nothing of it stays in the room
// (the holding file, what arrived of the file, a batch list).
TEST(Zmodem, AHangUpMidFileEndsTheCallAndKeepsNothing) {
    for (char kind : {'Z', 'z'}) {
        ZmodemBoard zb;
        writeBytes("caller/big.bin", randomBytes(16 << 20, 1));
        Process peer;
        auto hangUp = [&] {
            peer = startPeer(zb, {"sz", "-b", "big.bin"}, zb.dir.path() + "/caller");
            for (int i = 0; i < 2000 && !receiving("room"); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            kill(peer.pid, SIGKILL);
            zb.line.hangUpCaller();
        };
        if (kind == 'Z') {
            EXPECT_THROW(
                answering(
                    zb, {{"room for file", "\r"}, {"short description", "big\r"}, {"Ready for Zmodem upload", "y"}},
                    [&] { receiveUpload(zb.b, 'Z', "big.bin"); }, hangUp),
                CarrierLost);
        } else {
            EXPECT_THROW(
                answering(
                    zb, {{"Ready for Zmodem batch upload", "y"}}, [&] { receiveUpload(zb.b, 'z', ""); }, hangUp),
                CarrierLost);
        }
        waitProcess(peer);
        EXPECT_EQ(filesIn("room"), std::vector<std::string>{}) << kind;
    }
}

// The caller's sender dies in the middle of the file and the line stays: the receiver gives up within
// its bound (80 seconds; lrzsz's own would be nearly seven minutes), nothing of the cut upload is stored
// or listed, and the next batch starts clean.
class CutUpload : public testing::TestWithParam<char> {};

TEST_P(CutUpload, IsRemovedAndTheNextUploaderStartsClean) {
    char kind = GetParam();
    ZmodemBoard zb;
    writeBytes("caller/big.bin", randomBytes(16 << 20, 4));
    writeBytes("caller/next.bin", everyByte(3000));
    Process peer;
    auto cut = [&] {
        peer = startPeer(zb, {"sz", "-b", "big.bin"}, zb.dir.path() + "/caller");
        // once the file has begun to arrive (in the receiver's private directory in the room)
        for (int i = 0; i < 2000 && !receiving("room"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        kill(peer.pid, SIGKILL);
    };
    auto started = std::chrono::steady_clock::now();
    std::vector<UploadNotice> notices;
    if (kind == 'z') {
        answering(
            zb, {{"Ready for Zmodem batch upload", "y"}}, [&] { notices = receiveUpload(zb.b, 'z', ""); }, cut);
    } else {
        answering(
            zb, {{"room for file", "\r"}, {"short description", "big\r"}, {"Ready for Zmodem upload", "y"}},
            [&] { notices = receiveUpload(zb.b, 'Z', "big.bin"); }, cut);
    }
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started);
    EXPECT_LT(seconds.count(), 200) << "the receiver's wait is bounded";
    waitProcess(peer);
    EXPECT_EQ(filesIn("room"), std::vector<std::string>{}) << "nothing of the cut upload stays";
    if (kind == 'Z') {
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0].text, "Ann Caller failed to upload big.bin");
    } else {
        EXPECT_TRUE(notices.empty());
    }
    // the next batch lists its own file and nothing else, not even what a batch list left by a board
    // stopped in the middle of one names
    writeBytes("room/old.bin", {1});
    std::string stale = "\"old.bin\" \"\" \"\"\n";
    writeBytes("room/zupfiles.id", std::vector<uint8_t>(stale.begin(), stale.end()));
    notices = zb.batch({"sz", "-b", "next.bin"});
    auto lines = uploadList("room/upl_move.dat");
    ASSERT_EQ(lines.size(), 1u) << readText("room/upl_move.dat");
    EXPECT_EQ(lines[0].storeAs, "next.bin");
    EXPECT_EQ(filesIn("room"), (std::vector<std::string>{"next.bin", "old.bin", "upl_move.dat"}));
}

INSTANTIATE_TEST_SUITE_P(Zmodem, CutUpload, testing::Values('Z', 'z'),
                         [](const auto& p) { return p.param == 'z' ? "Batch" : "Single"; });

}  // namespace

}  // namespace vlmr
