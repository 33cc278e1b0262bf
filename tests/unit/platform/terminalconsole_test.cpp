#include "platform/terminalconsole.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>

namespace vlmr {

namespace {

struct Pty {
    int master = -1, slave = -1;
    Pty() { EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0); }
    ~Pty() {
        if (master >= 0) close(master);
        if (slave >= 0) close(slave);
    }
    termios settings() const {
        termios t{};
        tcgetattr(slave, &t);
        return t;
    }
    void type(std::string_view keys) {
        ASSERT_EQ(write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }
    std::string screen() {
        std::string got;
        pollfd p{master, POLLIN, 0};
        while (poll(&p, 1, 200) > 0) {
            char buf[256];
            ssize_t n = read(master, buf, sizeof buf);
            if (n <= 0) break;
            got.append(buf, static_cast<size_t>(n));
        }
        return got;
    }
};

bool cooked(const termios& t) { return (t.c_lflag & ICANON) && (t.c_lflag & ECHO) && (t.c_lflag & ISIG); }

// Waits for a key the way the board's key wait does.
int awaitKey(TerminalConsole& c) {
    pollfd p{c.waitFd(), POLLIN, 0};
    if (!c.keyWaiting()) poll(&p, 1, 1000);
    return c.getKey();
}

}  // namespace

TEST(TerminalConsole, RawModeKeysAndRestore) {
    Pty pty;
    ASSERT_TRUE(cooked(pty.settings()));
    {
        TerminalConsole con(pty.slave, pty.slave, true);
        ASSERT_FALSE(con.headless());
        termios t = pty.settings();
        EXPECT_FALSE(t.c_lflag & (ICANON | ECHO | ISIG));
        EXPECT_FALSE(t.c_iflag & (IXON | ICRNL));
        EXPECT_EQ(con.waitFd(), pty.slave);
        EXPECT_FALSE(con.keyWaiting());
        EXPECT_EQ(con.getKey(), -1);

        con.write("one\ntwo\n");
        EXPECT_EQ(pty.screen(), "one\r\ntwo\r\n");

        struct Case {
            const char* keys;
            std::vector<int> expect;
        };
        const Case cases[] = {
            {"x", {'x'}},
            {"\x03\x10\x0c\x0b\x13", {3, 16, 12, 11, 19}},  // control keys arrive as keys, no signal
            {"\r", {'\r'}},
            {"\x1b[A", {0}},          // cursor up
            {"\x1b[15~z", {0, 'z'}},  // F5, then a key
            {"\x1bOP", {0}},          // F1 (application mode)
            {"\x1b[[A", {0}},         // F1 on the Linux console
            {"\x1b", {27}},           // Escape alone
            {"\xe9", {0xe9}},
        };
        for (const Case& c : cases) {
            pty.type(c.keys);
            for (int want : c.expect) EXPECT_EQ(awaitKey(con), want) << c.keys;
            EXPECT_FALSE(con.keyWaiting()) << c.keys;
        }
    }
    EXPECT_TRUE(cooked(pty.settings())) << "the destructor restores the terminal";
}

TEST(TerminalConsole, SignalsRestoreTheTerminal) {
    for (int sig : {SIGTERM, SIGABRT, SIGSEGV}) {
        Pty pty;
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            TerminalConsole con(pty.slave, pty.slave);
            if (con.headless()) _exit(3);
            raise(sig);
            _exit(4);
        }
        int st = 0;
        waitpid(pid, &st, 0);
        ASSERT_TRUE(WIFSIGNALED(st)) << "signal " << sig << " status " << st;
        EXPECT_EQ(WTERMSIG(st), sig);
        EXPECT_TRUE(cooked(pty.settings())) << "signal " << sig;
    }
    // And an ordinary exit without the destructor running.
    Pty pty;
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        new TerminalConsole(pty.slave, pty.slave, true);
        exit(0);
    }
    int st = 0;
    waitpid(pid, &st, 0);
    EXPECT_TRUE(WIFEXITED(st));
    EXPECT_TRUE(cooked(pty.settings())) << "exit";
}

TEST(TerminalConsole, HeadlessWithoutATerminal) {
    int in[2], err[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(err), 0);
    int savedErr = dup(2);
    dup2(err[1], 2);
    {
        TerminalConsole con(in[0], 1);
        EXPECT_TRUE(con.headless());
        EXPECT_EQ(con.waitFd(), -1);
        ASSERT_EQ(write(in[1], "k", 1), 1);
        EXPECT_FALSE(con.keyWaiting());
        EXPECT_EQ(con.getKey(), -1);
        con.write("operator note\n");
    }
    dup2(savedErr, 2);
    close(savedErr);
    char buf[64] = {};
    ssize_t n = read(err[0], buf, sizeof buf - 1);
    EXPECT_EQ(std::string(buf, n > 0 ? static_cast<size_t>(n) : 0), "operator note\n");
    for (int fd : {in[0], in[1], err[0], err[1]}) close(fd);
}

TEST(TerminalConsole, TerminalGoingAwayMakesItHeadless) {
    Pty pty;
    TerminalConsole con(pty.slave, pty.slave, true);
    close(pty.master);
    pty.master = -1;
    EXPECT_FALSE(con.keyWaiting());
    EXPECT_EQ(con.waitFd(), -1) << "a hung-up terminal must not wake the key wait for ever";
}

}  // namespace vlmr
