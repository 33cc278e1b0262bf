// The modem routines over a real TCP connection to the telnet virtual modem: ringing, answering, the
// result text and speed, text both ways, carrier loss, hang-up, busy, and hostile telnet input.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "core/board.h"
#include "platform/telnetmodem.h"
#include "term/carrier.h"
#include "term/input.h"
#include "term/keywait.h"
#include "term/modem.h"
#include "term/output.h"
#include "tests/support/tempdir.h"

namespace vlmr {

namespace {

// IAC opens a telnet command. WILL is the lowest of the four option commands, 251 to 254, each
// followed by one option byte; SB and SE enclose a subnegotiation.
constexpr uint8_t IAC = 255, DO = 253, WILL = 251, SB = 250, SE = 240;

// A caller on a plain TCP socket that skips the telnet commands it is sent.
class TcpCaller {
public:
    // The system completes the connection from the listen queue, so this returns even though the
    // board has not answered yet and runs in the same thread.
    explicit TcpCaller(uint16_t port) {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(port);
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
    }
    ~TcpCaller() { close(); }
    bool connected() const { return connected_; }
    void send(std::string_view s) { [[maybe_unused]] ssize_t n = ::write(fd_, s.data(), s.size()); }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        // Marks the socket as closed, so the destructor does not close the same number again after
        // a test has hung up.
        fd_ = -1;
    }
    // Reads until `text` has arrived (telnet commands removed), the connection closes or 3 s pass.
    bool waitFor(std::string_view text) {
        // The deadline is fixed once in real time, whatever the board's settable clock shows, so a
        // trickle of bytes cannot extend it. Earlier text stays in text_, and a match may
        // therefore have arrived before this call.
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (text_.find(text) == std::string::npos) {
            if (!readSome(end)) return false;
        }
        return true;
    }
    // True when the board closed the connection within 3 s.
    bool closedByBoard() {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (readSome(end)) {}
        // Running out of time also ends the loop, so only eof_ proves that the connection was
        // closed.
        return eof_;
    }
    const std::string& text() const { return text_; }

private:
    // Does one read, waiting no later than end. True means that bytes came, even if all of them
    // were telnet commands and text_ did not grow.
    bool readSome(std::chrono::steady_clock::time_point end) {
        if (eof_) return false;
        int ms = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
        if (ms <= 0) return false;
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0) return false;
        uint8_t buf[1024];
        ssize_t n = ::read(fd_, buf, sizeof buf);
        // A reset connection counts as closed, just like an orderly end.
        if (n <= 0) {
            eof_ = true;
            return false;
        }
        for (ssize_t i = 0; i < n; ++i) {
            uint8_t c = buf[i];
            // The parser state lives in members because a command may be split between two reads.
            // The skip comes first since an option byte can have any value. For 255 253 24 'A',
            // the 255 sets afterIac_, 253 sets skip_ to 1, 24 is dropped and only 'A' is kept.
            if (skip_ > 0) {
                --skip_;
            } else if (inSub_) {
                if (c == SE) inSub_ = false;
            } else if (afterIac_) {
                afterIac_ = false;
                // A doubled IAC stands for one data byte 0xFF. Commands below SB take no option
                // byte and end here.
                if (c == IAC)
                    text_ += static_cast<char>(c);
                else if (c == SB)
                    inSub_ = true;
                else if (c >= WILL)
                    skip_ = 1;
            } else if (c == IAC) {
                afterIac_ = true;
            } else {
                text_ += static_cast<char>(c);
            }
        }
        return true;
    }
    int fd_ = -1;
    bool connected_ = false;
    bool eof_ = false;
    bool afterIac_ = false, inSub_ = false;
    int skip_ = 0;
    std::string text_;
};

// Joins a real socket with a board on a settable clock. The modem and the clock are declared
// before the board, so they exist when it is built and outlive it.
class TelnetCallTest : public ::testing::Test {
protected:
    TelnetCallTest() : modem(options()), b(clock) {
        EXPECT_TRUE(modem.listen()) << modem.error();
        b.line = &modem;
        b.cfg.comPort = 0;
        ModCfgRecord& m = b.modcfg;
        m.initString1 = "ATZ\r";
        m.ringString = "RING";
        m.answerString = "ATA\r";
        m.ringsToAnswer = 1;
        m.portRate10 = 3840;
        m.answerTimeout = 5;
        m.idleTimeout = 50;
        // Each entry holds the result text, the speed divided by ten and an index into the speed
        // table; speedText(11) gives the "3840" expected in the connect record.
        m.resultCodes[0] = {"CONNECT 38400", 3840, 11};
        m.resultCodes[1] = {"CONNECT 9600", 960, 5};
        b.cfg.flags2 = CFG2_SPEEDFROMRESULT;
        b.hooks.writeCallLog = [this](Board&, LogKind kind, const std::string& t) {
            callLog.emplace_back(static_cast<int>(kind), t);
        };
        b.hooks.showBanner = [](Board& bb) { putLine(bb, "Welcome"); };
        b.call.curUser.screenWidth = 80;
        // Comes last because it works with the line and the modem settings made above.
        resetModem(b);
    }
    static TelnetModemOptions options() {
        TelnetModemOptions o;
        // Port 0 lets the system pick a free port, which the tests then learn from boundPort().
        o.port = 0;
        o.ringIntervalMs = 200;
        o.callerIdPrefix = "NMBR = ";
        return o;
    }
    // Waits for keys until the call has started (the key wait answers the ringing line).
    void answer() {
        // The limit of 100 turns a call that never starts into a failed test instead of a hang.
        // The assertion below leaves only this helper; the test that called it goes on.
        for (int i = 0; i < 100 && !b.call.online; ++i) waitForKey(b);
        ASSERT_TRUE(b.call.online);
    }
    bool logged(int kind, const std::string& text) const {
        for (const auto& e : callLog)
            if (e.first == kind && e.second == text) return true;
        return false;
    }

    TempDir dir;
    TelnetModem modem;
    ManualClock clock{LocalTime{2026, 3, 14, 12, 0, 0, 0, 6}};
    Board b;
    std::vector<std::pair<int, std::string>> callLog;
};

TEST_F(TelnetCallTest, RingIsAnsweredSpeedLearnedAndTextFlowsBothWays) {
    TcpCaller caller(modem.boundPort());
    ASSERT_TRUE(caller.connected());
    answer();
    EXPECT_EQ(b.call.lineRate10, 3840);
    EXPECT_TRUE(logged(0, "3840"));  // the connect record with the speed-table text

    std::string every;
    // Covers the 224 codes from 0x20 to 0xFF. The counter is an int because a byte could never
    // reach 0x100.
    for (int c = 0x20; c < 0x100; ++c) every += static_cast<char>(c);
    // Written by the script thread and read only after join(), so they need no lock.
    bool welcomed = false, echoed = false, clean = false;
    // The caller acts while the board waits for his keys (the line does its work inside the key wait).
    std::jthread script([&] {
        welcomed = caller.waitFor("Welcome\r");
        caller.send("hi\r");
        echoed = caller.waitFor("hi\r");
        caller.send(".");
        clean = caller.waitFor(every);  // 8-bit clean, 0xFF escaped on the wire
        caller.send(".");
    });
    std::string got;
    EXPECT_EQ(getLine(b, got, 20, false), 0);
    EXPECT_EQ(got, "hi");
    // This key says the caller has seen the echo, so the board may go on to the 8-bit bytes.
    EXPECT_EQ(waitForKey(b), '.');
    // Goes straight to the modem: putText would wrap at 80 columns and break up the sequence the
    // caller looks for.
    for (char c : every) modemPutChar(b, static_cast<uint8_t>(c));
    // Keeps the board in the key wait, and so the line working, until the caller has read all the
    // bytes.
    EXPECT_EQ(waitForKey(b), '.');
    script.join();
    EXPECT_TRUE(welcomed);
    EXPECT_TRUE(echoed);
    EXPECT_TRUE(clean);
}
TEST_F(TelnetCallTest, CallerClosingDropsCarrierAndEndsTheCall) {
    TcpCaller caller(modem.boundPort());
    answer();
    caller.close();
    // A single wait may return before the loss is noticed, so it is repeated until the exception
    // comes.
    EXPECT_THROW(for (;;) waitForKey(b), CarrierLost);
    // Kind 3 tells the lost carrier from an idle time-out, which also throws CarrierLost but is
    // logged as kind 4.
    EXPECT_TRUE(logged(3, ""));
}

TEST_F(TelnetCallTest, HangUpLowersDtrAndTheCallerIsDisconnected) {
    TcpCaller caller(modem.boundPort());
    answer();
    putLine(b, "Bye");
    hangUp(b);
    EXPECT_TRUE(caller.waitFor("Bye"));  // the output drains before the line drops
    EXPECT_TRUE(caller.closedByBoard());
    EXPECT_FALSE(haveCarrier(b));
    // The time limit belongs to the ended call and must not reach the next one.
    EXPECT_EQ(b.call.callLimit, 0);
}

TEST_F(TelnetCallTest, SecondCallerHearsBusy) {
    TcpCaller first(modem.boundPort());
    answer();
    // The second caller runs in a thread of his own, because the modem can only turn him away
    // while the board sits in waitForKey.
    bool busy = false, refused = false, stillServed = false;
    std::jthread script([&] {
        TcpCaller second(modem.boundPort());
        busy = second.waitFor("BUSY");
        refused = second.closedByBoard();
        // Sent only after the refusal, so the board's first key wait lasts as long as the second
        // caller needs.
        first.send(".");
        stillServed = first.waitFor("still here");
        first.send(".");
    });
    EXPECT_EQ(waitForKey(b), '.');
    putLine(b, "still here");
    EXPECT_EQ(waitForKey(b), '.');
    script.join();
    EXPECT_TRUE(busy);
    EXPECT_TRUE(refused);
    EXPECT_TRUE(stillServed);
}
TEST_F(TelnetCallTest, CallerIdIsCapturedAndMakesTheNextRingAnswer) {
    b.modcfg.ringsToAnswer = 5;
    // The same prefix is given to the modem in options(): it marks the line from which the board
    // takes the number.
    b.modcfg.callerIdPrefix = "NMBR = ";
    TcpCaller caller(modem.boundPort());
    answer();
    EXPECT_TRUE(logged(18, "127.0.0.1"));
    EXPECT_EQ(b.call.callerIdText, "127.0.0.1");
    hangUp(b);
    // Cleared by the hang-up, so that the next caller does not inherit this identity.
    EXPECT_EQ(b.call.callerIdText, "");
}

TEST_F(TelnetCallTest, SpeedHuntingWhenTheResultTextIsNotUsed) {
    // Without this flag the CONNECT text does not set the speed; the caller's Enter confirms 3840,
    // the port rate, instead.
    b.cfg.flags2 = 0;
    TcpCaller caller(modem.boundPort());
    // the caller presses Enter at the first speed offered (what he types waits until the answer)
    caller.send("\r");
    answer();
    EXPECT_EQ(b.call.lineRate10, 3840);
    EXPECT_TRUE(logged(0, "3840"));
}

TEST_F(TelnetCallTest, IdleCallerIsDroppedAfterTheTimeOut) {
    // The test never moves the settable clock, so these seconds pass through the board's own
    // waits.
    b.modcfg.idleTimeout = 3;
    std::vector<int> texts;
    b.hooks.showText = [&](Board&, int n) { texts.push_back(n); };
    TcpCaller caller(modem.boundPort());
    answer();
    EXPECT_THROW(for (;;) waitForKey(b), CarrierLost);
    // The caller is shown text 70 once before he is dropped.
    EXPECT_EQ(texts, std::vector<int>{70});
    EXPECT_TRUE(logged(4, ""));
    EXPECT_TRUE(caller.closedByBoard());
}

TEST_F(TelnetCallTest, OptionFloodAndTruncatedCommandsDoNotHangTheKeyWait) {
    TcpCaller caller(modem.boundPort());
    answer();
    std::jthread script([&] {
        std::string flood;
        // Makes 15000 bytes for options 0 to 39. As 40 is even, i % 2 and i % 40 agree in parity:
        // even options get WILL, odd ones DO.
        for (int i = 0; i < 5000; ++i) flood += {char(IAC), char(i % 2 ? DO : WILL), char(i % 40)};
        flood += {char(IAC), char(SB), 24, 'x'};  // a subnegotiation cut off at the end of the packet
        caller.send(flood);
        // The pause lets the modem meet the unfinished subnegotiation before the rest arrives.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // The 'y' still lies inside the open subnegotiation and must vanish; 'a' is the first real
        // key. The last IAC waits for its second half.
        caller.send(std::string{'y', char(IAC), char(SE), 'a', char(IAC)});  // ends it; a command cut in two
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        caller.send(std::string{char(IAC), 'k'});  // the doubled IAC is a data byte 0xFF
    });
    std::string keys;
    while (keys.size() < 3) {
        int c = waitForKey(b);
        // Skips waits that ended without a key and the redisplay code, neither of which the caller
        // typed.
        if (c > 0 && c != KEY_REDISPLAY) keys += static_cast<char>(c);
    }
    EXPECT_EQ(keys, std::string("a\xFFk"));
    EXPECT_TRUE(haveCarrier(b));
}
// The system's telnet client on a pty as the caller.
TEST_F(TelnetCallTest, SystemTelnetClientCallsIn) {
    if (access("/usr/bin/telnet", X_OK) != 0) GTEST_SKIP() << "no telnet client";
    int master = -1;
    // The child gets the pty as its terminal, so the client acts as it would for a person, and the
    // test reads and types on the master side.
    pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        std::string port = std::to_string(modem.boundPort());
        execl("/usr/bin/telnet", "telnet", "127.0.0.1", port.c_str(), static_cast<char*>(nullptr));
        // Reached only if the client could not be started. _exit keeps the child from running the
        // test program's exit handlers.
        _exit(127);
    }
    std::string screen;
    auto readScreen = [&](std::string_view want) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (screen.find(want) == std::string::npos && std::chrono::steady_clock::now() < end) {
            // Polling in steps of 100 ms brings the loop back to check its five-second deadline
            // even when the client prints nothing.
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 100) > 0) {
                char buf[512];
                ssize_t n = read(master, buf, sizeof buf);
                // Reading the master fails once the client has gone; the text collected so far
                // still decides the result.
                if (n <= 0) break;
                screen.append(buf, static_cast<size_t>(n));
            }
        }
        return screen.find(want) != std::string::npos;
    };
    answer();
    bool welcomed = false;
    std::jthread script([&] {
        welcomed = readScreen("Welcome");
        [[maybe_unused]] ssize_t n = write(master, "yes\r", 4);
    });
    std::string answerText;
    EXPECT_EQ(getLine(b, answerText, 20, false), 0);
    script.join();
    EXPECT_TRUE(welcomed) << screen;
    EXPECT_EQ(answerText, "yes");
    hangUp(b);
    EXPECT_TRUE(readScreen("Connection closed")) << screen;
    // The client may have exited already. Its process number stays reserved until waitpid collects
    // it, so the signal cannot hit another process.
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    close(master);
}
}  // namespace

}  // namespace vlmr
