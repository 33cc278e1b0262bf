/*
 * Runs SerialLine against a pseudo-terminal: the line opens the slave side as its device, and the
 * test plays the other end through the master. Settings are checked through a second descriptor on
 * the slave, since termios belongs to the terminal and not to one descriptor. A pty has no modem
 * wires, so carrier here means only that the master is open. The rate tables and the failing
 * devices need no pty.
 */
#include "platform/serialline.h"

#include "netclient.h"
#include "tests/support/ptyport.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <string>

namespace vlmr {

TEST(SerialLine, RawDataPathBothWays) {
    PtyPort port;
    SerialLine line(port.slave);
    ASSERT_TRUE(line.init()) << line.error();

    termios t{};
    // O_NOCTTY keeps the pty from becoming the test's controlling terminal.
    int fd = open(port.slave.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(tcgetattr(fd, &t), 0);
    close(fd);
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_FALSE(t.c_cflag & PARENB);
    EXPECT_FALSE(t.c_cflag & CSTOPB);
    EXPECT_TRUE(t.c_cflag & CRTSCTS);
    EXPECT_TRUE(t.c_cflag & CLOCAL);
    EXPECT_FALSE(t.c_cflag & HUPCL) << "releasing the port must not hang up";
    EXPECT_FALSE(t.c_lflag & (ICANON | ECHO | ISIG));
    EXPECT_FALSE(t.c_iflag & (ICRNL | IXON | ISTRIP));
    EXPECT_FALSE(t.c_oflag & OPOST);

    LineStatus s = line.status();
    EXPECT_TRUE(s.carrier) << "a pty has carrier while its other side is open";
    EXPECT_FALSE(s.ring);
    EXPECT_FALSE(s.charWaiting);
    line.setDtr(true);  // no modem lines on a pty: harmless

    std::string all;
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    // The 256 values include CR, Ctrl-C, XON and XOFF, which a terminal left in its usual mode
    // would change or swallow.
    ASSERT_EQ(write(port.master, all.data(), all.size()), 256);
    std::string in;
    ASSERT_TRUE(pumpUntil(line, [&] {
        in += drain(line);
        return in.size() >= 256;
    }));
    EXPECT_EQ(in, all);

    for (int i = 0; i < 128; ++i) EXPECT_TRUE(line.transmit(static_cast<uint8_t>(i)));
    std::vector<uint8_t> rest(all.begin() + 128, all.end());
    // The first half went byte by byte and this half as a block; the master must see them in that
    // order.
    EXPECT_EQ(line.writeBlock(rest), 128u);
    EXPECT_EQ(port.read(256), all);
    EXPECT_TRUE(pumpUntil(line, [&] { return line.status().transmitterEmpty; }));
}

TEST(SerialLine, RatesReadBack) {
    PtyPort port;
    SerialLine line(port.slave);
    ASSERT_TRUE(line.init()) << line.error();
    int fd = open(port.slave.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    struct Case {
        uint32_t bps;
        speed_t code;
    };
    for (Case c : {Case{300, B300}, Case{2400, B2400}, Case{9600, B9600}, Case{38400, B38400}, Case{115200, B115200}}) {
        line.setRate(c.bps);
        termios t{};
        ASSERT_EQ(tcgetattr(fd, &t), 0);
        EXPECT_EQ(cfgetospeed(&t), c.code) << c.bps;
        EXPECT_EQ(cfgetispeed(&t), c.code) << c.bps;
    }
    // A rate without a constant of its own is set exactly (termios2), which a pty keeps.
    for (uint32_t bps : {14400u, 28800u, 7200u}) {
        line.setRate(bps);
        // Read with readRate, as a termios speed code has no value for these rates.
        EXPECT_EQ(readRate(fd), bps);
    }
    close(fd);

    // The rate survives releasing and taking back the port.
    line.setRate(1200);
    // Releasing gives up the descriptor, so waitFd() is -1 until init() opens the device again and
    // must set 1200 itself.
    line.deinit();
    EXPECT_EQ(line.waitFd(), -1);
    ASSERT_TRUE(line.init());
    fd = open(port.slave.c_str(), O_RDWR | O_NOCTTY);
    termios t{};
    ASSERT_EQ(tcgetattr(fd, &t), 0);
    EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B1200));
    close(fd);
}

TEST(SerialLine, RateTables) {
    EXPECT_EQ(standardRateCode(38400), static_cast<unsigned>(B38400));
    // 0 means that the rate has no constant.
    EXPECT_EQ(standardRateCode(14400), 0u);
    EXPECT_EQ(nearestStandardRate(14400), 9600u);   // 4800 away, against 4800 to 19200: the lower wins
    EXPECT_EQ(nearestStandardRate(28800), 19200u);  // a tie also goes to the lower rate
    // 38400 is 8400 away, 19200 is 10800 away.
    EXPECT_EQ(nearestStandardRate(30000), 38400u);
    // Another tie, 2400 to either side of 4800 and 9600.
    EXPECT_EQ(nearestStandardRate(7200), 4800u);
}

TEST(SerialLine, OtherSideClosingDropsCarrierWithoutWakingForever) {
    auto port = std::make_unique<PtyPort>();
    SerialLine line(port->slave);
    ASSERT_TRUE(line.init());
    EXPECT_NE(line.waitFd(), -1);
    close(port->master);
    port->master = -1;
    EXPECT_FALSE(line.status().carrier);
    // A hung-up terminal polls as ready at once, every time, so the line withdraws its descriptor;
    // otherwise a waiting loop would spin.
    EXPECT_EQ(line.waitFd(), -1);
    EXPECT_EQ(line.receive(), -1);
}

TEST(SerialLine, MissingDeviceIsReported) {
    SerialLine line("/nonexistent/ttyS9");
    EXPECT_FALSE(line.init());
    EXPECT_NE(line.error().find("/nonexistent/ttyS9"), std::string::npos);
    EXPECT_FALSE(line.status().carrier);
    EXPECT_EQ(line.receive(), -1);
    EXPECT_FALSE(line.transmit('x'));

    // This one opens without trouble, so init() has to check for a terminal as well.
    SerialLine notTty("/dev/null");
    EXPECT_FALSE(notTty.init());
    EXPECT_NE(notTty.error().find("not a terminal"), std::string::npos);
}

}  // namespace vlmr
