// A pty pair standing in for a serial port: the board's line opens the slave by name, as it would
// /dev/ttyS0; the test is the modem on the master.
#pragma once

#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

namespace vlmr {

struct PtyPort {
    int master = -1;
    std::string slave;
    PtyPort() {
        int s = -1;
        char name[256];
        EXPECT_EQ(openpty(&master, &s, name, nullptr, nullptr), 0);
        slave = name;
        close(s);
    }
    ~PtyPort() {
        if (master >= 0) close(master);
    }
    PtyPort(const PtyPort&) = delete;
    PtyPort& operator=(const PtyPort&) = delete;

    // What the board sent: `want` bytes, or fewer when a second passes without any.
    std::string read(size_t want) {
        std::string got;
        while (got.size() < want) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 1000) <= 0) break;
            char buf[512];
            ssize_t n = ::read(master, buf, sizeof buf);
            if (n <= 0) break;
            got.append(buf, static_cast<size_t>(n));
        }
        return got;
    }
};

}  // namespace vlmr
