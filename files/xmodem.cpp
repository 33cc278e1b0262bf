#include "files/xmodem.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <optional>
#include <vector>

#include "core/board.h"
#include "core/textnumbers.h"
#include "files/lineio.h"
#include "term/console.h"
#include "term/modem.h"
#include "text/textresource.h"

namespace vlmr {

namespace {

constexpr int kSyncAttempts = 10;
constexpr int kBlockTries = 10;
constexpr uint32_t kSenderWaitTenths = 600;
constexpr uint32_t kByteWaitTenths = 30;
constexpr uint32_t kBlockDataTenths = 45;
constexpr int kStartFlipEvery = 5;
constexpr int kStartCharLimit = 20;
constexpr int kErrorLimit = 10;
// What makes a sender give up: two CAN do for Xmodem, five for Zmodem; eight leave no doubt.
constexpr uint8_t kCancelSequence[] = {CAN, CAN, CAN, CAN, CAN, CAN, CAN, CAN};

TransferState& tx(Board& b) { return b.call.transfer; }

}  // namespace

namespace {

// The CRC of every value of the high byte, so that a block costs one lookup per byte, not eight shifts.
constexpr std::array<uint16_t, 256> kCrcTable = [] {
    std::array<uint16_t, 256> table{};
    for (unsigned v = 0; v < 256; ++v) {
        auto crc = static_cast<uint16_t>(v << 8);
        for (int i = 0; i < 8; ++i)
            crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
        table[v] = crc;
    }
    return table;
}();

}  // namespace

uint16_t crc16Xmodem(std::span<const uint8_t> data) {
    uint16_t crc = 0;
    for (uint8_t byte : data) crc = static_cast<uint16_t>((crc << 8) ^ kCrcTable[((crc >> 8) ^ byte) & 0xFF]);
    return crc;
}

bool startSend(Board& b) {
    auto& t = tx(b);
    t.blockNumber = 1;
    t.sendBuffer.assign(kLongBlock, 0);
    t.sendFill = 0;
    t.blockSize = t.protocol == 'Y' || t.longBlocks ? kLongBlock : kShortBlock;
    t.sendAborted = false;
    for (int attempt = 0; attempt < kSyncAttempts; ++attempt) {
        consolePrintf(b, "Waiting for sync - %d\r", attempt);
        int c = lineWaitByte(b, kSenderWaitTenths);
        if (c == WANTCRC) {
            t.crcMode = true;
            consoleWrite(b, "\nCRC mode\n");
            b.call.inTransfer = true;
            return true;
        }
        if (c == NAK) {
            t.crcMode = false;
            consoleWrite(b, "\nChecksum mode\n");
            t.blockSize = kShortBlock;
            t.protocol = 'X';
            t.longBlocks = false;
            b.call.inTransfer = true;
            return true;
        }
        if (c == CAN || c < 0) break;
    }
    t.sendBuffer.clear();
    return false;
}

bool sendBlock(Board& b) {
    auto& t = tx(b);
    lineDrain(b);
    std::vector<uint8_t> frame;
    frame.reserve(3 + t.blockSize + 2);
    frame.push_back(t.blockSize == kShortBlock ? SOH : STX);
    frame.push_back(t.blockNumber);
    frame.push_back(static_cast<uint8_t>(255 - t.blockNumber));
    std::span<const uint8_t> data(t.sendBuffer.data(), t.blockSize);
    frame.insert(frame.end(), data.begin(), data.end());
    if (t.crcMode) {
        uint16_t crc = crc16Xmodem(data);
        frame.push_back(static_cast<uint8_t>(crc >> 8));
        frame.push_back(static_cast<uint8_t>(crc));
    } else {
        uint8_t sum = 0;
        for (uint8_t c : data) sum = static_cast<uint8_t>(sum + c);
        frame.push_back(sum);
    }
    int reply = -1;
    for (int attempt = 0; attempt < kBlockTries; ++attempt) {
        consolePrintf(b, "Sending #%3d (errors=%3d)\r", t.blockNumber, attempt);
        lineWriteBytes(b, frame);
        reply = lineWaitByte(b, kSenderWaitTenths);
        if (reply == ACK || reply == CAN) break;
    }
    t.sendFill = 0;
    ++t.blockNumber;
    if (reply == ACK) return true;
    t.sendAborted = true;
    // The caller is told on the line: while the send is on, output would go into the send that has
    // just failed, and be lost.
    b.call.inTransfer = false;
    showText(b, TEXT_TRANSFER_FAILED);
    b.call.inTransfer = true;
    return false;
}

bool queueSendByte(Board& b, uint8_t c) {
    auto& t = tx(b);
    if (t.sendAborted || t.sendBuffer.empty()) return false;
    t.sendBuffer[t.sendFill++] = c;
    if (t.sendFill >= t.blockSize) return sendBlock(b);
    return true;
}

bool queueSendBytes(Board& b, std::span<const uint8_t> data) {
    auto& t = tx(b);
    while (!data.empty()) {
        if (t.sendAborted || t.sendBuffer.empty()) return false;
        size_t n = std::min<size_t>(data.size(), t.blockSize - t.sendFill);
        std::memcpy(t.sendBuffer.data() + t.sendFill, data.data(), n);
        t.sendFill += n;
        data = data.subspan(n);
        if (t.sendFill >= t.blockSize && !sendBlock(b)) return false;
    }
    return true;
}

void queueOutputByte(Board& b, uint8_t c) {
    if (!queueSendByte(b, c)) b.call.outputState = OUT_STOP;
}

void sendYmodemHeader(Board& b, const std::string& name, std::optional<uint64_t> size) {
    auto& t = tx(b);
    std::fill(t.sendBuffer.begin(), t.sendBuffer.end(), 0);
    std::string header = name;
    header += '\0';
    if (size) header += std::to_string(*size);
    std::memcpy(t.sendBuffer.data(), header.data(), std::min<size_t>(header.size(), kShortBlock - 1));
    t.blockNumber = 0;
    t.blockSize = kShortBlock;
    // A Ymodem receiver asks for the data with another 'C' after its ACK. Sending block 1 before that
    // 'C' has come would take the 'C' for a reply to block 1 and put the two sides one ACK apart.
    if (sendBlock(b)) lineWaitByte(b, kSenderWaitTenths);
    t.blockSize = kLongBlock;
}

bool finishSend(Board& b) {
    auto& t = tx(b);
    if (t.sendAborted || t.sendBuffer.empty()) {
        lineDrainUntilQuiet(b, kByteWaitTenths);
        lineDrain(b);
    } else {
        if (t.sendFill > 0) {
            if (t.sendFill < kShortBlock) t.blockSize = kShortBlock;
            std::fill(t.sendBuffer.begin() + static_cast<std::ptrdiff_t>(t.sendFill),
                      t.sendBuffer.begin() + t.blockSize, CPMEOF);
            (void)sendBlock(b);
        }
        if (!t.sendAborted) {
            for (int i = 0; i < kBlockTries; ++i) {
                lineWriteByte(b, EOT);
                if (lineWaitByte(b, kSenderWaitTenths) == ACK) break;
            }
            if (t.protocol == 'Y' && lineWaitByte(b, kSenderWaitTenths) == WANTCRC) {
                std::fill(t.sendBuffer.begin(), t.sendBuffer.end(), 0);
                t.blockNumber = 0;
                t.blockSize = kShortBlock;
                (void)sendBlock(b);
            }
            lineSettleAfterTransfer(b);
        }
    }
    b.call.inTransfer = false;
    t.sendBuffer.clear();
    t.sendBuffer.shrink_to_fit();
    return !t.sendAborted;
}

namespace {

// The receiving side of one transfer.
class Receiver {
public:
    Receiver(Board& b, const BlockSink& sink) : b_(b), sink_(sink) {}

    bool run() {
        auto& t = tx(b_);
        t.crcMode = false;
        lineDrainUntilQuiet(b_, kByteWaitTenths);
        bool endedOnEot = false, cancelled = false;
        for (;;) {
            consolePrintf(b_, "\rAwaiting #%d (Try=%d, Errs=%d) (^x to abort)", last_, errorsInRow_, errorsTotal_);
            int header = waitHeader();
            if (header == CAN) cancelled = true;
            if (header == CAN || header < 0) break;
            if (header == EOT) {
                endedOnEot = true;
                break;
            }
            if (!takeBlock(header)) break;
            if (errorsInRow_ >= kErrorLimit) break;
        }
        sink_({});
        bool good = endedOnEot && errorsInRow_ < kErrorLimit && !gaveUp_;
        if (good) {
            lineWriteByte(b_, ACK);
            if (ymodem_) finishYmodemBatch();
            lineSettleAfterTransfer(b_);
            showText(b_, TEXT_TRANSFER_COMPLETE);
        } else {
            // A sender that has begun goes on with its block or its retries: it is told to stop, and
            // what it still sends is dropped, so that none of it reaches the next prompt as keys.
            if (!first_ && !cancelled) lineWriteBytes(b_, kCancelSequence);
            lineSettleAfterTransfer(b_);
            showText(b_, TEXT_TRANSFER_FAILED);
        }
        return good;
    }

private:
    // The next SOH, STX, EOT or CAN; -1 when the sender never started, or went quiet for good.
    int waitHeader() {
        auto& t = tx(b_);
        for (;;) {
            if (first_ && skipStartChar_) {
                skipStartChar_ = false;
            } else if (first_) {
                if (syncTries_ >= kStartCharLimit) return -1;
                if (syncTries_ % kStartFlipEvery == 0) t.crcMode = !t.crcMode;
                lineWriteByte(b_, t.crcMode ? WANTCRC : NAK);
                ++syncTries_;
            }
            int c = lineWaitByte(b_, kByteWaitTenths);
            while (localKeyWaiting(b_)) localGetKey(b_);
            if (c == SOH || c == STX || c == EOT || c == CAN) return c;
            if (c < 0 && !first_) {
                // A sender that has started and then goes quiet: each silence is an error, answered
                // with NAK, so that the wait is bounded.
                if (++errorsInRow_ >= kErrorLimit) return -1;
                ++errorsTotal_;
                lineWriteByte(b_, NAK);
            }
        }
    }

    void error(const char* name) {
        consolePrintf(b_, " %s error\n", name);
        ++errorsInRow_;
        if (last_ != 0 || haveBlock_) ++errorsTotal_;
        lineDrainUntilQuiet(b_, kByteWaitTenths);
        lineWriteByte(b_, NAK);
    }

    // False when the transfer ends here (the sink gave up).
    bool takeBlock(int header) {
        auto& t = tx(b_);
        size_t size = header == SOH ? kShortBlock : kLongBlock;
        bool wasFirst = first_;
        first_ = false;
        int num = lineWaitByte(b_, kByteWaitTenths);
        int comp = lineWaitByte(b_, kByteWaitTenths);
        if (num < 0 || comp < 0 || num + comp != 255) {
            error("Sector num parity");
            return true;
        }
        bool header0 = num == 0 && !haveBlock_ && wasFirst;
        if (!header0 && num != ((last_ + 1) & 0xFF)) {
            if (num == last_ && (haveBlock_ || ymodem_)) {
                lineDrainUntilQuiet(b_, kByteWaitTenths);
                lineWriteByte(b_, ACK);
                return true;
            }
            consolePrintf(b_, " got %d, not %d", num, last_);
            error("VeryBadSector#");
            return true;
        }
        std::vector<uint8_t> data(size);
        if (lineReadBytes(b_, kBlockDataTenths, data) != size) {
            error("Short Block");
            return true;
        }
        bool checkOk;
        if (t.crcMode) {
            int hi = lineWaitByte(b_, kByteWaitTenths);
            int lo = lineWaitByte(b_, kByteWaitTenths);
            checkOk = hi >= 0 && lo >= 0 && ((hi << 8) | lo) == crc16Xmodem(data);
        } else {
            int sum = lineWaitByte(b_, kByteWaitTenths);
            uint8_t mine = 0;
            for (uint8_t c : data) mine = static_cast<uint8_t>(mine + c);
            checkOk = sum == mine;
        }
        if (!checkOk) {
            if (header0) first_ = true;
            error("checksum bad");
            return true;
        }
        errorsInRow_ = 0;
        if (header0) {
            takeYmodemHeader(data);
            return true;
        }
        last_ = num;
        haveBlock_ = true;
        std::span<const uint8_t> part(data);
        if (sizeLeft_) {
            part = part.first(static_cast<size_t>(std::min<uint64_t>(*sizeLeft_, part.size())));
            *sizeLeft_ -= part.size();
        }
        if (!part.empty() && sink_(part) == -1) {
            gaveUp_ = true;
            return false;
        }
        lineWriteByte(b_, ACK);
        return true;
    }

    // Ymodem's block 0: the name, a NUL, the size in decimal (and more that is not used). It is
    // acknowledged and the data are asked for with 'C' again.
    void takeYmodemHeader(std::span<const uint8_t> data) {
        ymodem_ = true;
        const char* p = reinterpret_cast<const char*>(data.data());
        size_t nameLen = strnlen(p, data.size());
        if (nameLen + 1 < data.size()) {
            const char* s = p + nameLen + 1;
            const char* end = p + data.size();
            uint64_t size = 0;
            auto r = std::from_chars(s, end, size);
            if (r.ec == std::errc() && r.ptr != s) sizeLeft_ = size;
        }
        lineWriteByte(b_, ACK);
        // the data blocks are asked for as the first ones are, in CRC mode
        first_ = true;
        syncTries_ = 1;
        tx(b_).crcMode = true;
        lineWriteByte(b_, WANTCRC);
        skipStartChar_ = true;
    }

    // After the EOT of a Ymodem file: ask for the next header, which must be the empty one.
    void finishYmodemBatch() {
        lineWriteByte(b_, WANTCRC);
        for (int tries = 0; tries < kErrorLimit; ++tries) {
            int c = lineWaitByte(b_, kByteWaitTenths);
            if (c == EOT) {
                lineWriteByte(b_, ACK);
                continue;
            }
            if (c != SOH) {
                lineWriteByte(b_, WANTCRC);
                continue;
            }
            std::array<uint8_t, 2 + kShortBlock + 2> rest{};
            size_t got = lineReadBytes(b_, kBlockDataTenths, rest);
            lineWriteByte(b_, ACK);
            if (got == rest.size() && rest[2] != 0) lineWriteBytes(b_, kCancelSequence);  // one file per upload
            return;
        }
    }

    Board& b_;
    const BlockSink& sink_;
    int last_ = 0;
    bool haveBlock_ = false;
    bool first_ = true;
    bool ymodem_ = false;
    bool gaveUp_ = false;
    bool skipStartChar_ = false;
    int syncTries_ = 0;
    int errorsInRow_ = 0;
    int errorsTotal_ = 0;
    std::optional<uint64_t> sizeLeft_;
};

}  // namespace

bool xmodemReceive(Board& b, const BlockSink& sink) {
    if (b.call.online && !haveCarrier(b)) return false;
    auto& t = tx(b);
    t.blockSize = kShortBlock;
    t.sendBuffer.assign(kLongBlock, 0);
    Receiver r(b, sink);
    bool ok = r.run();
    t.sendBuffer.clear();
    return ok;
}

}  // namespace vlmr
