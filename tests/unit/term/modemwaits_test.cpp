// The waits of the modem code: a serial line keeps the settle times a real modem needs (shown with the
// settable clock), the telnet line answers at once, and an exit signal ends every wait of the modem
// within a second.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "core/board.h"
#include "core/exit.h"
#include "core/exitsignal.h"
#include "core/timer.h"
#include "platform/serialline.h"
#include "platform/telnetmodem.h"
#include "term/keywait.h"
#include "term/modem.h"
#include "term/output.h"
#include "tests/support/pairline.h"
#include "tests/support/tempdir.h"

namespace vlmr {

namespace {

void configure(Board& b) {
    b.cfg.comPort = 0;
    ModCfgRecord& m = b.modcfg;
    m.ringString = "RING";
    m.answerString = "ATA\r";
    m.ringsToAnswer = 1;
    m.portRate10 = 3840;
    m.answerTimeout = 30;
    m.connectSettleDelay = 5;
    m.idleTimeout = 3000;
    m.resultCodes[0] = {"CONNECT 38400", 3840, 11};
    b.cfg.flags2 = CFG2_SPEEDFROMRESULT;
    b.call.curUser.screenWidth = 80;
    b.hooks.showBanner = [](Board& bb) { putLine(bb, "Welcome"); };
}

// A pty standing in for the serial port, with the test as the modem on its master side.
struct PtyModem {
    int master = -1;
    std::string slave;
    PtyModem() {
        int s = -1;
        char name[256];
        EXPECT_EQ(openpty(&master, &s, name, nullptr, nullptr), 0);
        slave = name;
        close(s);
    }
    ~PtyModem() { close(master); }
    void say(std::string_view text) { EXPECT_EQ(write(master, text.data(), text.size()), ssize_t(text.size())); }
};

// A caller on a plain socket; `receiveBuffer` > 0 makes him one who can take little.
struct TcpCaller {
    int fd = -1;
    explicit TcpCaller(uint16_t port, int receiveBuffer = 0) {
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (receiveBuffer > 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(port);
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    }
    ~TcpCaller() { close(fd); }
};

uint32_t tenthsSince(const Clock& clock, uint32_t start) { return tenthsOfDay(clock.now()) - start; }

TEST(ModemWaits, SerialLinesKeepTheirSettleTimesTheTelnetLineAnswersAtOnce) {
    struct Case {
        const char* what;
        bool serial;
        uint32_t answerTenths;  // answer wait 5, result text 10, connect settle 5, start of call 10
        uint32_t hangUpAtLeast, hangUpAtMost;
    } cases[] = {
        {"serial line", true, 30, 10, 12},
        {"telnet line", false, 0, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        ManualClock clock{LocalTime{2026, 3, 14, 12, 0, 0, 0, 6}};
        Board b(clock);
        configure(b);
        PtyModem pty;
        SerialLine serial(pty.slave);
        TelnetModemOptions o;
        o.port = 0;
        TelnetModem telnet(o);
        std::unique_ptr<TcpCaller> caller;
        if (c.serial) {
            ASSERT_TRUE(serial.init()) << serial.error();
            b.line = &serial;
            pty.say("CONNECT 38400\r");  // the modem's result text, waiting when the board looks
        } else {
            ASSERT_TRUE(telnet.init()) << telnet.error();
            b.line = &telnet;
            caller = std::make_unique<TcpCaller>(telnet.boundPort());
            for (int i = 0; i < 300 && !telnet.status().charWaiting; ++i) {  // until it rings
                pollfd p{telnet.waitFd(), POLLIN, 0};
                poll(&p, 1, 10);
                telnet.service();
            }
        }
        uint32_t start = tenthsOfDay(clock.now());
        answerCall(b);
        ASSERT_TRUE(b.call.online);
        EXPECT_EQ(tenthsSince(clock, start), c.answerTenths);
        EXPECT_EQ(b.call.lineRate10, 3840);

        start = tenthsOfDay(clock.now());
        hangUp(b);
        EXPECT_GE(tenthsSince(clock, start), c.hangUpAtLeast);
        EXPECT_LE(tenthsSince(clock, start), c.hangUpAtMost);
    }
}

// The board's exit signal arrives while the modem code waits; the wait must end with the orderly exit.
TEST(ModemWaits, AnExitSignalEndsEveryWaitWithinASecond) {
    struct Case {
        const char* what;
        std::function<void(Board&, TelnetModem&, PairLine&)> wait;
    } cases[] = {
        {"waiting for carrier after the answer",
         [](Board& b, TelnetModem& m, PairLine&) {
             b.line = &m;
             answerCall(b);  // nobody rings: the modem waits to answer for 30 s
         }},
        {"a serial modem's settle time after its init string",
         [](Board& b, TelnetModem&, PairLine& p) {
             b.line = &p;
             b.modcfg.initString1 = "ATZ\r";
             b.modcfg.initDelay1 = 250;
             resetModem(b);
         }},
        {"the hang-up waiting for a caller who reads nothing",
         [](Board& b, TelnetModem& m, PairLine&) {
             b.line = &m;
             TcpCaller caller(m.boundPort(), 4096);
             for (int i = 0; i < 100 && !b.call.online; ++i) waitForKey(b);
             ASSERT_TRUE(b.call.online);
             while (m.heldBytes() < 32 * 1024) m.transmit('x');
             hangUp(b);
         }},
        {"the key wait with nobody on line",
         [](Board& b, TelnetModem& m, PairLine&) {
             b.line = &m;
             for (;;) waitForKey(b);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        Board b;  // the system clock: the waits are real
        configure(b);
        installExitSignals(b);
        TelnetModemOptions o;
        o.port = 0;
        TelnetModem modem(o);
        ASSERT_TRUE(modem.init());
        PairLine pair;
        pair.hangUpCaller();  // carrier down, as after a call
        std::thread signaller([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            kill(getpid(), SIGTERM);
        });
        auto start = std::chrono::steady_clock::now();
        EXPECT_THROW(c.wait(b, modem, pair), ShutdownRequest);
        auto took = std::chrono::steady_clock::now() - start;
        signaller.join();
        EXPECT_LT(took, std::chrono::milliseconds(1300));
        clearExitSignal(b);
        EXPECT_TRUE(b.signalledExit);
    }
}

}  // namespace

}  // namespace vlmr
