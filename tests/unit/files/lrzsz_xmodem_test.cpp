// The built-in Xmodem and Ymodem against lrzsz on the caller's side of a real socket-pair line.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/board.h"
#include "files/protocolsend.h"
#include "files/xmodem.h"
#include "platform/file.h"
#include "tests/support/capture.h"
#include "tests/unit/files/transferpeer.h"

namespace vlmr {

namespace {

struct DownloadCase {
    const char* label;
    uint8_t protocol;
    std::vector<std::string> receiver;  // the lrzsz receiver; "got" is the file it writes
    size_t size;
    bool random;
    uint8_t protocolUsed;
    bool longBlocks = false;  // Xmodem-1K
    int blocks = 0;           // the data blocks that must have gone out; 0: not counted
};

class LrzszDownload : public testing::TestWithParam<DownloadCase> {};

TEST_P(LrzszDownload, ArrivesByteForByte) {
    const auto& c = GetParam();
    CallerBoard cb;
    CapturedConsole console;
    cb.b.console = &console;
    auto data = c.random ? randomBytes(c.size, 99) : everyByte(c.size);
    writeBytes("source.bin", data);
    mkdir("in", 0700);
    Process peer = startPeer(cb, c.receiver, cb.dir.path() + "/in");
    ASSERT_GT(peer.pid, 0);
    cb.b.call.transfer.protocol = c.protocol;
    cb.b.call.transfer.longBlocks = c.longBlocks;
    File f = openFile("source.bin", "rb", Share::None);
    bool ok = sendFileByProtocol(cb.b, f, "got");
    EXPECT_EQ(waitProcess(peer), 0);
    EXPECT_TRUE(ok);
    EXPECT_EQ(cb.b.call.transfer.protocol, c.protocolUsed);
    auto got = readBytes("in/got");
    ASSERT_GE(got.size(), data.size());
    // Xmodem has no length: the last block's Ctrl-Z filler stays, at most one block of it.
    EXPECT_TRUE(std::equal(data.begin(), data.end(), got.begin()));
    EXPECT_LT(got.size() - data.size(), c.longBlocks ? 1024u : 128u);
    if (c.blocks > 0) { EXPECT_EQ(cb.b.call.transfer.blockNumber, (c.blocks + 1) % 256); }
    EXPECT_TRUE(std::all_of(got.begin() + static_cast<std::ptrdiff_t>(data.size()), got.end(),
                            [](uint8_t x) { return x == CPMEOF; }));
    if (c.protocolUsed == 'Y') { EXPECT_EQ(got.size(), data.size()); }
    EXPECT_FALSE(cb.b.call.inTransfer);
}

INSTANTIATE_TEST_SUITE_P(
    Lrzsz, LrzszDownload,
    testing::Values(DownloadCase{"XmodemCrc", 'X', {"rx", "-c", "got"}, 5000, false, 'X'},
                    DownloadCase{"XmodemChecksum", 'X', {"rx", "got"}, 5000, false, 'X'},
                    DownloadCase{"Ymodem", 'Y', {"rb"}, 5000, false, 'Y'},
                    // a checksum receiver turns a Ymodem send into Xmodem without block 0
                    DownloadCase{"YmodemToChecksumReceiver", 'Y', {"rx", "got"}, 3000, false, 'X'},
                    // block numbers wrap from 255 to 0 many times over
                    DownloadCase{"XmodemRandomMiB", 'X', {"rx", "-c", "got"}, 1 << 20, true, 'X'},
                    DownloadCase{"YmodemRandomMiB", 'Y', {"rb"}, 1 << 20, true, 'Y'},
                    // 1K blocks; a tail of 904 bytes goes in a 1K block too
                    DownloadCase{"Xmodem1K", 'X', {"rx", "-c", "got"}, 5000, false, 'X', true, 5},
                    // a tail under 128 bytes goes in a 128-byte block
                    DownloadCase{"Xmodem1KShortTail", 'X', {"rx", "-c", "got"}, 4196, false, 'X', true, 5},
                    // a checksum receiver gets 128-byte blocks
                    DownloadCase{"Xmodem1KToChecksumReceiver", 'X', {"rx", "got"}, 3000, false, 'X', true, 24},
                    DownloadCase{"Xmodem1KRandomMiB", 'X', {"rx", "-c", "got"}, 1 << 20, true, 'X', true}),
    [](const auto& param) { return std::string(param.param.label); });

struct UploadCase {
    const char* label;
    std::vector<std::string> sender;  // sends "source.bin"
    size_t size;
    bool random;
    bool exact;  // Ymodem tells the length: no filler
};

class LrzszUpload : public testing::TestWithParam<UploadCase> {};

TEST_P(LrzszUpload, ArrivesByteForByte) {
    const auto& c = GetParam();
    CallerBoard cb;
    CapturedConsole console;
    cb.b.console = &console;
    auto data = c.random ? randomBytes(c.size, 7) : everyByte(c.size);
    writeBytes("source.bin", data);
    Process peer = startPeer(cb, c.sender);
    ASSERT_GT(peer.pid, 0);
    std::vector<uint8_t> got;
    int ends = 0;
    bool ok = xmodemReceive(cb.b, [&](std::span<const uint8_t> bytes) {
        if (bytes.empty()) ++ends;
        got.insert(got.end(), bytes.begin(), bytes.end());
        return 1;
    });
    EXPECT_EQ(waitProcess(peer), 0);
    EXPECT_TRUE(ok);
    EXPECT_EQ(ends, 1);
    ASSERT_GE(got.size(), data.size());
    EXPECT_TRUE(std::equal(data.begin(), data.end(), got.begin()));
    if (c.exact) { EXPECT_EQ(got.size(), data.size()); }
    EXPECT_TRUE(std::all_of(got.begin() + static_cast<std::ptrdiff_t>(data.size()), got.end(),
                            [](uint8_t x) { return x == CPMEOF; }));
}

INSTANTIATE_TEST_SUITE_P(Lrzsz, LrzszUpload,
                         testing::Values(UploadCase{"Xmodem", {"sx", "source.bin"}, 5000, false, false},
                                         UploadCase{"Xmodem1K", {"sx", "-k", "source.bin"}, 5000, false, false},
                                         UploadCase{"Ymodem", {"sb", "source.bin"}, 5000, false, true},
                                         UploadCase{
                                             "Xmodem1KRandomMiB", {"sx", "-k", "source.bin"}, 1 << 20, true, false},
                                         UploadCase{"YmodemRandomMiB", {"sb", "source.bin"}, 1 << 20, true, true}),
                         [](const auto& param) { return std::string(param.param.label); });

}  // namespace

}  // namespace vlmr
