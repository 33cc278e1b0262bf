#include "platform/telnetmodem.h"

#include "netclient.h"

#include <gtest/gtest.h>
#include <libtelnet.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <thread>

namespace vlmr {

using namespace std::string_literals;

namespace {

constexpr char IAC = '\xff';

bool equalsIgnoreCaseAscii(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

TelnetModemOptions testOptions() {
    TelnetModemOptions o;
    o.port = 0;
    o.ringIntervalMs = 60;
    return o;
}

std::unique_ptr<TelnetModem> listening(TelnetModemOptions o = testOptions()) {
    auto m = std::make_unique<TelnetModem>(std::move(o));
    EXPECT_TRUE(m->init()) << m->error();
    EXPECT_NE(m->boundPort(), 0);
    return m;
}

// The telnet negotiation the modem opens every call with: WILL ECHO, WILL and DO SGA, WILL and DO
// BINARY, DO NAWS, DO TTYPE.
const std::string kNegotiation =
    "\xff\xfb\x01\xff\xfb\x03\xff\xfd\x03\xff\xfb\x00\xff\xfd\x00\xff\xfd\x1f\xff\xfd\x18"s;

// A client that agrees to everything the modem asked for, making both directions binary.
void agreeBinary(NetClient& c) { c.send("\xff\xfd\x01\xff\xfd\x03\xff\xfb\x03\xff\xfd\x00\xff\xfb\x00"s); }

}  // namespace

TEST(TelnetModem, RingsCallerIdAndAnswer) {
    auto o = testOptions();
    o.callerIdPrefix = "NMBR = ";
    auto m = listening(o);
    NetClient c(m->boundPort());

    std::string got;
    ASSERT_TRUE(pumpUntil(*m, [&] {
        got += drain(*m);
        return got.find("RING", 10) != std::string::npos;
    }));
    EXPECT_TRUE(got.starts_with("\r\nRING\r\nNMBR = 127.0.0.1\r\n\r\nRING\r\n")) << got;
    EXPECT_EQ(got.find("NMBR", 20), std::string::npos) << "caller id follows the first ring only";
    EXPECT_FALSE(m->status().carrier);
    EXPECT_EQ(c.read(100), "") << "the caller hears nothing before the answer";

    // Command lines the modem understands; output that is no command line is ignored.
    sendText(*m, "AT\r");
    pumpFor(*m, 1);
    EXPECT_NE(drain(*m).find("\r\nOK\r\n"), std::string::npos);
    sendText(*m, "ATS0=0 E0\r");
    std::string reply = drain(*m);
    EXPECT_EQ(reply.substr(0, 6), "\r\nOK\r\n");
    sendText(*m, "hello\r");
    EXPECT_EQ(drain(*m).find("OK"), std::string::npos);

    sendText(*m, "ata\r");
    EXPECT_EQ(drain(*m).substr(0, 17), "\r\nCONNECT 38400\r\n");
    EXPECT_TRUE(m->status().carrier);
    EXPECT_EQ(c.read(1000, kNegotiation.size()), kNegotiation);

    // Text both ways once connected.
    sendText(*m, "Welcome\r\n");
    pumpUntil(*m, [&] { return m->status().transmitterEmpty; });
    EXPECT_EQ(c.read(1000, 9), "Welcome\r\n");
    c.send("hi");
    std::string in;
    ASSERT_TRUE(pumpUntil(*m, [&] {
        in += drain(*m);
        return in.size() >= 2;
    }));
    EXPECT_EQ(in, "hi");
}

TEST(TelnetModem, RingIndicatorPulsesWithoutRingText) {
    auto o = testOptions();
    o.ringText = "";
    o.ringIntervalMs = 100;
    auto m = listening(o);
    EXPECT_FALSE(m->status().ring);
    NetClient c(m->boundPort());
    ASSERT_TRUE(pumpUntil(*m, [&] { return m->status().ring; }));
    // The board answers after the indicator has gone down again, so it must fall.
    ASSERT_TRUE(pumpUntil(*m, [&] { return !m->status().ring; }));
    ASSERT_TRUE(pumpUntil(*m, [&] { return m->status().ring; }));
    EXPECT_EQ(drain(*m), "") << "no ring text is delivered";
    sendText(*m, "ATA\r");
    EXPECT_TRUE(m->status().carrier);
}

TEST(TelnetModem, AnswerWithoutCallerAndOffHookBusy) {
    auto m = listening();
    sendText(*m, "ATA\r");
    EXPECT_NE(drain(*m).find("NO CARRIER"), std::string::npos);
    EXPECT_FALSE(m->status().carrier);

    // Off hook (as the board makes the line busy for a local session): callers hear busy.
    sendText(*m, "ATM0H1\r");
    drain(*m);
    {
        NetClient c(m->boundPort());
        pumpFor(*m, 30);
        std::string heard;
        EXPECT_TRUE(c.closedWithin(1000, &heard));
        EXPECT_EQ(heard, "\r\nBUSY\r\n");
    }
    sendText(*m, "ATH0\r");
    NetClient c2(m->boundPort());
    std::string got;
    EXPECT_TRUE(pumpUntil(*m, [&] {
        got += drain(*m);
        return got.find("RING") != std::string::npos;
    }));
}

TEST(TelnetModem, AllByteValuesSurviveBinaryMode) {
    auto m = listening();
    NetClient c(m->boundPort());
    answerCall(*m);
    EXPECT_EQ(c.read(1000, kNegotiation.size()), kNegotiation);
    // One negotiation split over two packets: IAC alone, then the rest.
    c.send("\xff"s);
    pumpFor(*m, 20);
    c.send("\xfb\x00"s);
    agreeBinary(c);
    pumpFor(*m, 30);
    EXPECT_EQ(drain(*m), "") << "negotiation must not leak into the data";

    std::string all, escaped;
    for (int i = 0; i < 256; ++i) {
        all += static_cast<char>(i);
        escaped += static_cast<char>(i);
        if (i == 255) escaped += IAC;
    }
    c.send(escaped);
    std::string in;
    ASSERT_TRUE(pumpUntil(*m, [&] {
        in += drain(*m);
        return in.size() >= 256;
    }));
    EXPECT_EQ(in, all) << "CR NUL and CR LF stay as they are in binary mode";

    std::vector<uint8_t> block(all.begin(), all.end());
    EXPECT_EQ(m->writeBlock(block), 256u);
    pumpUntil(*m, [&] { return m->status().transmitterEmpty; });
    EXPECT_EQ(c.read(1000, escaped.size()), escaped);
}

TEST(TelnetModem, TextModeEnterArrivesAsOneCr) {
    auto m = listening();
    NetClient c(m->boundPort());
    answerCall(*m);
    c.read(200, kNegotiation.size());
    c.send("\xff\xfc\x00"s);  // WONT BINARY
    c.send("a\r"s);
    pumpFor(*m, 20);
    c.send("\0b\r\nc\r\r\nd"s);  // CR NUL split across packets, then CR LF, then CR CR LF
    std::string in;
    ASSERT_TRUE(pumpUntil(*m, [&] {
        in += drain(*m);
        return in.size() >= 7;
    }));
    pumpFor(*m, 20);
    in += drain(*m);
    EXPECT_EQ(in, "a\rb\rc\r\rd");
}

// A client that tells its window (NAWS) and terminal type (TTYPE), in pieces as a network may deliver
// them: what it tells is the modem's terminal report, the data stream stays clean, a second window
// size replaces the first, and the report goes with the call.
TEST(TelnetModem, WindowSizeAndTerminalTypeFromTheClient) {
    auto m = listening();
    NetClient c(m->boundPort());
    answerCall(*m);
    EXPECT_EQ(c.read(1000, kNegotiation.size()), kNegotiation);
    EXPECT_EQ(m->terminalInfo(), TerminalInfo{}) << "nothing told yet";

    c.send("\xff\xfb\x1f\xff\xfa\x1f\x00"s);  // WILL NAWS, and the start of its subnegotiation
    pumpFor(*m, 20);
    c.send(
        "\x64\x00\x28\xff\xf0"
        "a"s);                // width 100, height 40, then a typed key
    c.send("\xff\xfb\x18"s);  // WILL TTYPE: the modem asks for the type
    pumpFor(*m, 30);
    EXPECT_EQ(c.read(1000, 6), "\xff\xfa\x18\x01\xff\xf0"s);
    c.send(
        "\xff\xfa\x18\x00"
        "XTERM-256COLOR\xff\xf0"
        "b"s);
    std::string in;
    ASSERT_TRUE(pumpUntil(*m, [&] {
        in += drain(*m);
        return in.size() >= 2;
    }));
    EXPECT_EQ(in, "ab") << "the subnegotiations stay out of the data";
    EXPECT_EQ(m->terminalInfo(), (TerminalInfo{100, 40, "XTERM-256COLOR"}));

    // A resized window: 255 columns (the 0xFF byte doubled on the wire) and 50 lines.
    c.send("\xff\xfa\x1f\x00\xff\xff\x00\x32\xff\xf0"s);
    ASSERT_TRUE(pumpUntil(*m, [&] { return m->terminalInfo().width == 255; }));
    EXPECT_EQ(m->terminalInfo(), (TerminalInfo{255, 50, "XTERM-256COLOR"}));
    c.send("\xff\xfa\x1f\x00\x50\xff\xf0"s);  // too short to be a window size: ignored
    pumpFor(*m, 30);
    EXPECT_EQ(m->terminalInfo().width, 255);

    m->setDtr(false);
    EXPECT_EQ(m->terminalInfo(), TerminalInfo{}) << "the next caller starts with nothing told";
}

TEST(TelnetModem, HangUpsFromEitherSide) {
    auto m = listening();
    {
        NetClient c(m->boundPort());
        answerCall(*m);
    }
    EXPECT_TRUE(pumpUntil(*m, [&] { return !m->status().carrier; })) << "client closing drops carrier";

    NetClient c(m->boundPort());
    answerCall(*m);
    m->setDtr(false);
    EXPECT_FALSE(m->status().carrier);
    EXPECT_TRUE(c.closedWithin(1000)) << "lowering DTR closes the caller's connection";
    m->setDtr(true);

    // Back in command state, ready for the next caller.
    sendText(*m, "AT\r");
    EXPECT_NE(drain(*m).find("OK"), std::string::npos);
    NetClient next(m->boundPort());
    answerCall(*m);
}

TEST(TelnetModem, CallerHangingUpWhileRingingStopsTheRing) {
    auto m = listening();
    {
        NetClient c(m->boundPort());
        c.send("typed early");
        std::string got;
        ASSERT_TRUE(pumpUntil(*m, [&] {
            got += drain(*m);
            return got.find("RING") != std::string::npos;
        }));
    }
    pumpFor(*m, 100);
    drain(*m);
    pumpFor(*m, 150);
    EXPECT_EQ(drain(*m), "") << "no more rings once the caller is gone";
    EXPECT_EQ(m->nextTimeoutMs(), -1);
    sendText(*m, "ATA\r");
    EXPECT_FALSE(m->status().carrier);
}

TEST(TelnetModem, SecondCallerHearsBusy) {
    auto m = listening();
    NetClient first(m->boundPort());
    pumpFor(*m, 20);  // ringing
    {
        NetClient second(m->boundPort());
        pumpFor(*m, 20);
        std::string heard;
        EXPECT_TRUE(second.closedWithin(1000, &heard));
        EXPECT_EQ(heard, "\r\nBUSY\r\n");
    }
    answerCall(*m);
    NetClient third(m->boundPort());
    pumpFor(*m, 20);
    EXPECT_TRUE(third.closedWithin(1000));
    EXPECT_TRUE(m->status().carrier) << "the call in progress goes on";
}

// A caller typing without a pause, whose keys are read at every wake-up, keeps nobody from hearing busy.
TEST(TelnetModem, SecondCallerHearsBusyWhileTheFirstTypesOn) {
    auto m = listening();
    NetClient first(m->boundPort());
    answerCall(*m);
    std::thread typist([&] {
        for (int i = 0; i < 400; ++i) {
            first.send("k");
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    });
    NetClient second(m->boundPort());
    std::string heard;
    bool closed = false;
    pumpUntil(*m, [&] {
        drain(*m);
        return closed = second.closedWithin(0, &heard);
    });
    typist.join();
    EXPECT_TRUE(closed);
    EXPECT_EQ(heard, "\r\nBUSY\r\n");
    EXPECT_TRUE(m->status().carrier);
}

// The board's wait while a caller rings: poll for as long as nextTimeoutMs asks, service() only when
// the descriptor is readable, then status(). Each ring comes at the wake-up that asked for it; a wait
// that found a ring due but not yet given would look again at once, over and over, until it was.
TEST(TelnetModem, EachRingComesAtTheWakeUpThatAskedForIt) {
    auto m = listening();  // a ring every 60 ms
    NetClient c(m->boundPort());
    std::string got;
    int wakeUps = 0;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
    while (std::chrono::steady_clock::now() < end) {
        int ms = m->nextTimeoutMs();
        pollfd p{m->waitFd(), POLLIN, 0};
        if (poll(&p, 1, ms < 0 ? 50 : std::min(ms, 50)) > 0) m->service();
        m->status();
        got += drain(*m);
        ++wakeUps;
    }
    size_t rings = 0;
    for (size_t at = got.find("RING"); at != std::string::npos; at = got.find("RING", at + 1)) ++rings;
    EXPECT_GE(rings, 4u);
    EXPECT_LE(wakeUps, static_cast<int>(2 * rings) + 12) << rings << " rings";
}

TEST(TelnetModem, BrokenAndFloodingTelnetIsSurvived) {
    auto m = listening();
    NetClient c(m->boundPort());
    answerCall(*m);
    agreeBinary(c);
    // A flood of option requests, on and off, for every option.
    std::string flood;
    for (int round = 0; round < 40; ++round) {
        for (int opt = 0; opt < 256; ++opt) {
            for (char cmd : {'\xfb', '\xfd', '\xfc', '\xfe'}) {
                flood += IAC;
                flood += cmd;
                flood += static_cast<char>(opt);
            }
        }
    }
    std::thread reader([&] {
        while (!c.read(300).empty()) {}
    });  // the client reads our answers, as a real one would
    c.send(flood);
    pumpFor(*m, 300);
    reader.join();
    EXPECT_TRUE(m->status().carrier);
    drain(*m);

    // A subnegotiation that never ends, a lone IAC, an unknown command: then ordinary data again.
    c.send("\xff\xfa\x18"s + std::string(20000, 'x'));
    pumpFor(*m, 100);
    c.send("\xff\xf0ok\xff\x01"s);
    pumpFor(*m, 50);
    c.send("\xff"s);
    pumpFor(*m, 50);
    c.send("\xff!"s);
    std::string in;
    pumpUntil(
        *m,
        [&] {
            in += drain(*m);
            return in.find("ok\xff!") != std::string::npos;
        },
        1000);
    EXPECT_NE(in.find("ok\xff!"), std::string::npos) << in.size();
    EXPECT_TRUE(m->status().carrier);
}

TEST(TelnetModem, CallerWhoNeverReadsIsDropped) {
    auto o = testOptions();
    o.stallTimeoutMs = 300;
    o.outputLimit = 16 * 1024;
    auto m = listening(o);
    NetClient c(m->boundPort(), 4096);
    answerCall(*m);
    bool refused = false;
    for (int i = 0; i < 20'000'000 && !refused; ++i) {
        if (!m->transmit('x')) refused = true;
        if (i % 4096 == 0) m->service();
    }
    ASSERT_TRUE(refused) << "a full buffer refuses the character";
    EXPECT_TRUE(m->status().carrier);
    EXPECT_TRUE(pumpUntil(
        *m, [&] { return !m->status().carrier; }, 3000));
}

TEST(TelnetModem, ListeningFailsOnABusyPort) {
    auto m = listening();
    TelnetModemOptions o;
    o.port = m->boundPort();
    TelnetModem other(o);
    EXPECT_FALSE(other.init());
    EXPECT_NE(other.error().find(std::to_string(o.port)), std::string::npos);
}

// The system's telnet program as the caller, on a pty of its own with the window size and terminal
// type (TERM) given.
class PtyTelnet {
public:
    PtyTelnet(TelnetModem& m, uint16_t rows, uint16_t cols, const char* term) : m_(m) {
        winsize ws{};
        ws.ws_row = rows;
        ws.ws_col = cols;
        pid_ = forkpty(&master_, nullptr, nullptr, &ws);
        if (pid_ == 0) {
            setenv("TERM", term, 1);
            std::string port = std::to_string(m.boundPort());
            execl("/usr/bin/telnet", "telnet", "127.0.0.1", port.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~PtyTelnet() {
        int st = 0;
        for (int i = 0; i < 100 && pid_ > 0 && waitpid(pid_, &st, WNOHANG) == 0; ++i) usleep(20000);
        if (pid_ > 0 && waitpid(pid_, &st, WNOHANG) == 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &st, 0);
        }
        if (master_ >= 0) close(master_);
    }
    bool started() const { return pid_ > 0; }
    int master() const { return master_; }
    // What the program shows until `want` (or `ms` milliseconds pass), the modem working meanwhile.
    std::string readUntil(const std::string& want, int ms) {
        std::string got;
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (got.find(want) == std::string::npos && std::chrono::steady_clock::now() < end) {
            pollfd p{master_, POLLIN, 0};
            pumpFor(m_, 10);
            if (poll(&p, 1, 10) > 0) {
                char buf[1024];
                ssize_t n = read(master_, buf, sizeof buf);
                if (n <= 0) break;
                got.append(buf, static_cast<size_t>(n));
            }
        }
        return got;
    }
    // The window resized, as a person drags it: the program hears of it by SIGWINCH.
    void resize(uint16_t rows, uint16_t cols) {
        winsize ws{};
        ws.ws_row = rows;
        ws.ws_col = cols;
        ioctl(master_, TIOCSWINSZ, &ws);
    }

private:
    TelnetModem& m_;
    int master_ = -1;
    pid_t pid_ = -1;
};

TEST(TelnetModem, SystemTelnetClient) {
    if (access("/usr/bin/telnet", X_OK) != 0) GTEST_SKIP() << "no telnet program";
    auto m = listening();
    PtyTelnet t(*m, 24, 80, "dumb");
    ASSERT_TRUE(t.started());
    t.readUntil("Escape character", 5000);
    answerCall(*m);
    sendText(*m, "Vellmor says hello\r\n");
    EXPECT_NE(t.readUntil("Vellmor says hello", 5000).find("Vellmor says hello"), std::string::npos);

    ASSERT_EQ(write(t.master(), "ok\r", 3), 3);
    std::string in;
    pumpUntil(
        *m,
        [&] {
            in += drain(*m);
            return in.find('\r') != std::string::npos;
        },
        5000);
    pumpFor(*m, 100);
    in += drain(*m);
    EXPECT_EQ(in, "ok\r") << "Enter reaches the board as one CR";

    m->setDtr(false);
    EXPECT_NE(t.readUntil("closed by foreign host", 5000).find("closed by foreign host"), std::string::npos);
}

// The system's telnet program tells its window size and terminal type, and a new size when its
// window is resized during the call.
TEST(TelnetModem, SystemTelnetClientTellsItsWindowAndType) {
    if (access("/usr/bin/telnet", X_OK) != 0) GTEST_SKIP() << "no telnet program";
    auto m = listening();
    PtyTelnet t(*m, 40, 100, "vt220");
    ASSERT_TRUE(t.started());
    t.readUntil("Escape character", 5000);
    answerCall(*m);
    ASSERT_TRUE(pumpUntil(*m, [&] { return m->terminalInfo().width != 0 && !m->terminalInfo().type.empty(); }));
    EXPECT_EQ(m->terminalInfo().width, 100);
    EXPECT_EQ(m->terminalInfo().height, 40);
    EXPECT_TRUE(equalsIgnoreCaseAscii(m->terminalInfo().type, "vt220")) << m->terminalInfo().type;

    t.resize(30, 60);
    EXPECT_TRUE(pumpUntil(*m, [&] { return m->terminalInfo().width == 60; })) << m->terminalInfo().width;
    EXPECT_EQ(m->terminalInfo().height, 30);
    m->setDtr(false);
}

}  // namespace vlmr
