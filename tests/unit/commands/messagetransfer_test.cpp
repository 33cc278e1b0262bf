// Messages read by Xmodem and Ymodem on a real socket-pair line: lrzsz as the caller's receiver gets
// the text the screen shows for the same read, and a receiver that cancels or a line that drops ends
// the send and gives the line back to the screen.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "commands/readmessages.h"
#include "core/board.h"
#include "files/xmodem.h"
#include "platform/process.h"
#include "posting/commit.h"
#include "term/carrier.h"
#include "term/output.h"
#include "tests/support/capture.h"
#include "tests/support/messageboard.h"

namespace vlmr {

namespace {

constexpr int READ_FORWARD = 80, READ_REVERSE = 83;
constexpr int READ_XMODEM_FORWARD = 190, READ_YMODEM_REVERSE = 203;

struct TransferBoard : MessageBoard {
    TransferBoard() {
        int ann = addUser("Ann");
        logIn(ann);
        b.call.curUser.userFlags |= USER_LINEFEEDS;
        b.console = &console;
        b.hooks.transferPutChar = queueOutputByte;  // as the program fills it in
    }

    void post(const std::string& text) {
        b.call.curMsg = MessageRecord{};
        b.call.curMsg.author = b.call.curUser.userName;
        b.call.curMsg.msgText = text;
        MailAddressee to;
        EXPECT_TRUE(storeMessage(b, to));
    }

    // The caller waits for the question and answers yes.
    void answerReady() {
        std::string seen;
        for (int i = 0; i < 200 && seen.find("Ready for message transfer? (Y/N): ") == std::string::npos; ++i)
            seen += line.received();
        line.send("y");
        // the "Yes" that follows goes to the screen, before the receiver starts
        for (int i = 0; i < 200 && seen.find("Yes") == std::string::npos; ++i) seen += line.received();
    }

    CapturedConsole console;
};

std::string withoutFiller(std::vector<uint8_t> bytes) {
    while (!bytes.empty() && bytes.back() == CPMEOF) bytes.pop_back();
    return std::string(bytes.begin(), bytes.end());
}

TEST(MessageTransfer, LrzszReceivesTheTextTheScreenShows) {
    struct Case {
        const char* label;
        int screenCode, transferCode;
        std::vector<std::string> receiver;
        const char* received;  // the file the receiver writes
    } cases[] = {
        {"Xmodem forward", READ_FORWARD, READ_XMODEM_FORWARD, {"rx", "-c", "got"}, "got"},
        {"Ymodem reverse", READ_REVERSE, READ_YMODEM_REVERSE, {"rb"}, "messages.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TransferBoard tb;
        tb.post("first message\nof two lines");
        // long enough for several blocks of either size
        std::string words;
        for (int i = 0; i < 400; ++i) words += "word" + std::to_string(i) + (i % 13 == 12 ? "\n" : " ");
        tb.post(words);
        tb.post("last one");
        const std::string screen = tb.line.receivedDuring([&] { EXPECT_TRUE(messageReadCommand(tb.b, c.screenCode)); });
        ASSERT_NE(screen.find("first message"), std::string::npos);
        ASSERT_NE(screen.find("word399"), std::string::npos);

        mkdir("in", 0700);
        Process peer;
        std::thread caller([&] {
            tb.answerReady();
            ProcessSpec s;
            s.args = c.receiver;
            s.directory = tb.dir.path() + "/in";
            s.stdioFd = tb.line.callerFd();
            s.quietErrors = true;
            peer = startProcess(s);
        });
        EXPECT_TRUE(messageReadCommand(tb.b, c.transferCode));
        caller.join();
        EXPECT_EQ(waitProcess(peer), 0);
        EXPECT_FALSE(tb.b.call.inTransfer);
        EXPECT_EQ(withoutFiller(readBytes(tb.dir.path() + "/in/" + c.received)), screen);
        // the screen has its output back
        putLine(tb.b, "back");
        EXPECT_NE(tb.line.received().find("back"), std::string::npos);
    }
}

// The caller's raw end of the line, as a receiver that stops part-way.
int getByte(int fd, int ms = 5000) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return -1;
    uint8_t c;
    return read(fd, &c, 1) == 1 ? c : -1;
}

TEST(MessageTransfer, AReceiverThatCancelsOrALineThatDropsEndsTheRead) {
    for (bool drop : {false, true}) {
        SCOPED_TRACE(drop ? "line drops" : "receiver cancels");
        TransferBoard tb;
        for (int i = 0; i < 10; ++i) tb.post("message " + std::to_string(i) + " " + std::string(300, 'x'));
        std::thread receiver([&] {
            tb.answerReady();
            const int fd = tb.line.callerFd();
            const uint8_t start = WANTCRC, ack = ACK;
            (void)!write(fd, &start, 1);
            for (int i = 0; i < 3 + 128 + 2; ++i) getByte(fd);
            (void)!write(fd, &ack, 1);
            for (int i = 0; i < 3 + 128 + 2; ++i) getByte(fd);
            if (drop) {
                tb.line.hangUpCaller();
            } else {
                const uint8_t cancel[] = {CAN, CAN};
                (void)!write(fd, cancel, sizeof cancel);
            }
        });
        bool lost = false;
        try {
            messageReadCommand(tb.b, READ_XMODEM_FORWARD);
        } catch (const CarrierLost&) { lost = true; }
        receiver.join();
        EXPECT_EQ(lost, drop);
        EXPECT_FALSE(tb.b.call.inTransfer);
        EXPECT_TRUE(tb.b.call.transfer.sendBuffer.empty());
        // the walk ended at the cancel: the last message was never read
        EXPECT_EQ(tb.b.call.curMsg.msgText.find("message 9"), std::string::npos);
        if (!drop) {
            EXPECT_TRUE(tb.b.call.transfer.sendAborted);
            putLine(tb.b, "back");
            EXPECT_NE(tb.line.received().find("back"), std::string::npos);
        }
    }
}

}  // namespace

}  // namespace vlmr
