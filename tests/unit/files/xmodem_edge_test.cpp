// Xmodem and Ymodem edge cases against a scripted other side on the caller's end of a real line.
#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <thread>

#include "core/board.h"
#include "files/protocolsend.h"
#include "files/xmodem.h"
#include "platform/file.h"
#include "text/textresource.h"
#include "tests/support/capture.h"
#include "tests/unit/files/transferpeer.h"

namespace vlmr {

namespace {

// The scripted peer's raw access to the caller's end.
struct Peer {
    int fd;
    int get(int ms = 5000) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0) return -1;
        uint8_t c;
        return read(fd, &c, 1) == 1 ? c : -1;
    }
    std::vector<uint8_t> get(size_t n) {
        std::vector<uint8_t> v;
        while (v.size() < n) {
            int c = get();
            if (c < 0) break;
            v.push_back(static_cast<uint8_t>(c));
        }
        return v;
    }
    void put(std::vector<uint8_t> bytes) { (void)!write(fd, bytes.data(), bytes.size()); }
    void put(uint8_t c) { put(std::vector<uint8_t>{c}); }
};

std::vector<uint8_t> frame(uint8_t num, std::vector<uint8_t> data, bool goodCrc = true) {
    std::vector<uint8_t> f{data.size() == 128 ? SOH : STX, num, static_cast<uint8_t>(255 - num)};
    f.insert(f.end(), data.begin(), data.end());
    uint16_t crc = crc16Xmodem(data);
    if (!goodCrc) crc ^= 1;
    f.push_back(static_cast<uint8_t>(crc >> 8));
    f.push_back(static_cast<uint8_t>(crc));
    return f;
}

struct SendCase {
    const char* label;
    uint8_t protocol;
    size_t size;
    const char* blocks;  // header, number and Ctrl-Z filler of each block: "S1 S2" = SOH #1, SOH #2
};

class SenderBlocks : public testing::TestWithParam<SendCase> {};

// Ctrl-Z filler: a send of whole blocks ends without a filler block; a short end goes in a padded
// block (128 bytes when under 128 are left); Ymodem ends with the empty block 0 after EOT.
TEST_P(SenderBlocks, FillerAndEnd) {
    const auto& c = GetParam();
    CallerBoard cb;
    CapturedConsole console;
    cb.b.console = &console;
    writeBytes("f.bin", everyByte(c.size));
    std::string seen;
    std::thread receiver([&] {
        Peer p{cb.line.callerFd()};
        p.put(WANTCRC);
        for (;;) {
            int h = p.get();
            if (h == EOT) {
                seen += "E ";
                p.put(ACK);
                if (c.protocol != 'Y') break;
                p.put(WANTCRC);
                continue;
            }
            if (h != SOH && h != STX) break;
            size_t n = h == SOH ? 128 : 1024;
            auto rest = p.get(n + 4);
            size_t filler = 0;
            while (filler < n && rest[2 + n - 1 - filler] == CPMEOF) ++filler;
            seen += std::string(h == SOH ? "S" : "L") + std::to_string(rest[0]);
            if (filler) seen += "z" + std::to_string(filler);
            seen += " ";
            p.put(ACK);
            if (rest[0] == 0 && rest[2] == 0) break;  // the empty block 0: the batch is over
            if (rest[0] == 0) p.put(WANTCRC);         // the header taken: the data are asked for
        }
    });
    cb.b.call.transfer.protocol = c.protocol;
    File f = openFile("f.bin", "rb", Share::None);
    EXPECT_TRUE(sendFileByProtocol(cb.b, f, "f.bin"));
    receiver.join();
    EXPECT_EQ(seen, c.blocks);
}

// everyByte(n) holds no Ctrl-Z at its end for these sizes, so a counted run of Ctrl-Z is filler
INSTANTIATE_TEST_SUITE_P(Edges, SenderBlocks,
                         testing::Values(SendCase{"XmodemWholeBlocks", 'X', 256, "S1 S2 E "},
                                         SendCase{"XmodemShortEnd", 'X', 300, "S1 S2 S3z84 E "},
                                         SendCase{"YmodemWholeBlock", 'Y', 1024, "S0 L1 E S0 "},
                                         SendCase{"YmodemFewLeft", 'Y', 1124, "S0 L1 S2z28 E S0 "},
                                         SendCase{"YmodemManyLeft", 'Y', 1324, "S0 L1 L2z724 E S0 "}),
                         [](const auto& param) { return std::string(param.param.label); });

TEST(XmodemReceive, AlternatesCAndNakInRunsOfFiveThenGivesUp) {
    CallerBoard cb;
    CapturedConsole console;
    cb.b.console = &console;
    std::string starts;
    std::thread sender([&] {
        Peer p{cb.line.callerFd()};
        for (int i = 0; i < 20; ++i) {
            int c = p.get(10000);
            starts += c == WANTCRC ? 'C' : c == NAK ? 'N' : '?';
            p.put('x');  // not a header: the next wait starts at once
        }
    });
    int ends = 0;
    EXPECT_FALSE(xmodemReceive(cb.b, [&](std::span<const uint8_t> d) {
        if (d.empty()) ++ends;
        return 1;
    }));
    sender.join();
    EXPECT_EQ(starts, "CCCCCNNNNNCCCCCNNNNN");
    EXPECT_EQ(ends, 1);
}

// A repeated block (its ACK was lost) is acknowledged again and not stored twice; a corrupted block
// is answered with NAK and stored once it comes good.
TEST(XmodemReceive, RepeatedAndCorruptedBlocks) {
    CallerBoard cb;
    CapturedConsole console;
    cb.b.console = &console;
    auto one = everyByte(128), two = randomBytes(128, 4);
    std::string replies;
    std::thread sender([&] {
        Peer p{cb.line.callerFd()};
        while (p.get(10000) != WANTCRC) {}
        auto reply = [&] {
            int c = p.get(10000);
            replies += c == ACK ? 'A' : c == NAK ? 'N' : '?';
        };
        p.put(frame(1, one));
        reply();
        p.put(frame(1, one));  // again
        reply();
        p.put(frame(2, two, false));  // corrupted
        reply();
        p.put(frame(2, two));
        reply();
        p.put(EOT);
        reply();
    });
    std::vector<uint8_t> got;
    EXPECT_TRUE(xmodemReceive(cb.b, [&](std::span<const uint8_t> d) {
        got.insert(got.end(), d.begin(), d.end());
        return 1;
    }));
    sender.join();
    EXPECT_EQ(replies, "AANAA");
    auto expected = one;
    expected.insert(expected.end(), two.begin(), two.end());
    EXPECT_EQ(got, expected);
}

// A cancel at each stage of a send and of a receive.
TEST(XmodemCancel, AtEachStage) {
    {
        SCOPED_TRACE("sender: at the start");
        CallerBoard cb;
        Peer{cb.line.callerFd()}.put(CAN);
        cb.b.call.transfer.protocol = 'X';
        EXPECT_FALSE(startSend(cb.b));
        EXPECT_FALSE(cb.b.call.inTransfer);
    }
    {
        SCOPED_TRACE("sender: in answer to a block");
        CallerBoard cb;
        loadTexts(cb.b, sourceDir() + "/skel/vlmrtext.sys");
        CapturedConsole console;
        cb.b.console = &console;
        writeBytes("f.bin", everyByte(1000));
        std::thread receiver([&] {
            Peer p{cb.line.callerFd()};
            p.put(WANTCRC);
            p.get(size_t{133});
            p.put(ACK);
            p.get(size_t{133});
            p.put({CAN, CAN});
        });
        cb.b.call.transfer.protocol = 'X';
        File f = openFile("f.bin", "rb", Share::None);
        EXPECT_FALSE(sendFileByProtocol(cb.b, f, "f.bin"));
        receiver.join();
        EXPECT_TRUE(cb.b.call.transfer.sendAborted);
        EXPECT_FALSE(queueSendByte(cb.b, 'x'));
        // the caller is told, on the line
        ASSERT_FALSE(fetchText(cb.b, 114).empty());
        EXPECT_NE(cb.line.received().find(fetchText(cb.b, 114)), std::string::npos);
    }
    {
        SCOPED_TRACE("receiver: after the first block");
        CallerBoard cb;
        CapturedConsole console;
        cb.b.console = &console;
        std::thread sender([&] {
            Peer p{cb.line.callerFd()};
            while (p.get(10000) != WANTCRC) {}
            p.put(frame(1, everyByte(128)));
            p.get(5000);
            p.put(CAN);
        });
        int calls = 0;
        EXPECT_FALSE(xmodemReceive(cb.b, [&](std::span<const uint8_t>) {
            ++calls;
            return 1;
        }));
        sender.join();
        EXPECT_EQ(calls, 2);  // the block, then the end
    }
}

TEST(Crc16Xmodem, KnownValue) {
    EXPECT_EQ(crc16Xmodem(std::vector<uint8_t>{'1', '2', '3', '4', '5', '6', '7', '8', '9'}), 0x31C3);
}

}  // namespace

}  // namespace vlmr
