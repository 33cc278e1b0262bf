// Messages uploaded by Xmodem and Ymodem from lrzsz on the caller's end of a real line: the text ends
// at a Ctrl-Z, line ends are translated, control characters are dropped as the line editor drops them,
// and the transfer runs to its end whatever is dropped.
#include <gtest/gtest.h>

#include <thread>

#include "commands/entermessage.h"
#include "core/board.h"
#include "msgs/msgread.h"
#include "platform/process.h"
#include "tests/support/capture.h"
#include "tests/support/messageboard.h"

namespace vlmr {

namespace {

struct UploadBoard : MessageBoard {
    UploadBoard() {
        logIn(addUser("Ann Caller"));
        b.console = &console;
    }
    // The caller answers the Ready question, then sends `text` with `sender` (sx, sx -k or sb).
    std::string upload(const std::vector<std::string>& sender, const std::string& text) {
        writeBytes("message.txt", std::vector<uint8_t>(text.begin(), text.end()));
        Process peer;
        std::thread caller([&] {
            std::string seen;
            for (int i = 0; i < 200 && seen.find("Ready for upload? (Y/N)") == std::string::npos; ++i)
                seen += line.received();
            line.send("y");
            ProcessSpec s;
            s.args = sender;
            s.args.push_back("message.txt");
            s.stdioFd = line.callerFd();
            s.quietErrors = true;
            peer = startProcess(s);
        });
        b.call.curMsg = MessageRecord{};
        EXPECT_TRUE(enterMessage(b, EntryMode::Xmodem, false, false));
        caller.join();
        EXPECT_EQ(waitProcess(peer), 0);
        const RoomRecord r = room(LOBBY);
        MsgPointer last{};
        for (const auto& p : r.msgList)
            if (p.msgNo > last.msgNo) last = p;
        if (findMessage(b, MsgBase::Msg, last.sector, last.msgNo) != last.msgNo) return "<none>";
        return b.call.curMsg.msgText;
    }
    CapturedConsole console;
};

TEST(MessageUpload, ByXmodemAndYmodemFromLrzsz) {
    struct Case {
        std::vector<std::string> sender;
        std::string sent, stored;
    } cases[] = {
        {{"sx"}, "line one\r\nline two\x1a after the end", "line one\nline two"},
        {{"sx", "-k"}, std::string(3000, 'x') + "\r\n", std::string(3000, 'x') + "\n"},  // filler dropped
        {{"sb"},
         "ymodem text\r\n\x01\xff"
         "end\r\n",
         "ymodem text\nend\n"},
        {{"sx", "-k"}, std::string(9000, 'y'), std::string(kUploadMax, 'y')},
        // escape sequences and the other control characters the line editor does not store
        {{"sb"},
         "a\x1b"
         "c\x1b]0;owned\x07 b\tc\r\n\x1a",
         "ac]0;owned bc\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sender[0] + " " + c.stored.substr(0, 12));
        UploadBoard ub;
        EXPECT_EQ(ub.upload(c.sender, c.sent), c.stored);
    }
}

}  // namespace

}  // namespace vlmr
