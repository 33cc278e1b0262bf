// Two figures of the key wait on the telnet virtual modem:
//  (a) an idle board (no caller) waiting for a key uses under 1% of one core: CPU time / wall time over
//      ~5 s, beside a thread that only blocks in poll() for the same time as the reference;
//  (b) the echo of a keystroke through the board vs the round trip of a plain TCP echo server, measured
//      in the same run: both medians and their ratio (target under 2).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "core/board.h"
#include "platform/telnetmodem.h"
#include "term/input.h"
#include "term/keywait.h"
#include "term/modem.h"

#include "bench/benchnet.h"
#include "tests/support/telnetcaller.h"

using namespace vlmr;

namespace {

using Steady = std::chrono::steady_clock;

double cpuSeconds() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
           static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// A console whose keyboard is a pipe: the bench "presses" a key to end the idle wait.
class PipeConsole final : public Console {
public:
    PipeConsole() { [[maybe_unused]] int r = pipe(fds_); }
    ~PipeConsole() override {
        ::close(fds_[0]);
        ::close(fds_[1]);
    }
    void write(std::string_view) override {}
    bool keyWaiting() override {
        pollfd p{fds_[0], POLLIN, 0};
        return poll(&p, 1, 0) > 0;
    }
    int getKey() override {
        char c;
        return read(fds_[0], &c, 1) == 1 ? static_cast<uint8_t>(c) : -1;
    }
    int waitFd() const override { return fds_[0]; }
    void press(char c) { [[maybe_unused]] ssize_t n = ::write(fds_[1], &c, 1); }

private:
    int fds_[2];
};

// Sends one byte and waits until a byte equal to it comes back (telnet commands are skipped by
// sending only letters and looking for the letter). Microseconds.
double roundTrip(int fd, char c) {
    auto start = Steady::now();
    [[maybe_unused]] ssize_t n = write(fd, &c, 1);
    if (!readUntilByte(fd, c)) return -1;
    return std::chrono::duration<double, std::micro>(Steady::now() - start).count();
}

void configure(Board& b) {
    b.cfg.comPort = 0;
    b.modcfg.ringString = "RING";
    b.modcfg.answerString = "ATA\r";
    b.modcfg.ringsToAnswer = 1;
    b.modcfg.portRate10 = 3840;
    b.modcfg.answerTimeout = 5;
    b.modcfg.resultCodes[0] = {"CONNECT 38400", 3840, 11};
    b.cfg.flags2 = CFG2_SPEEDFROMRESULT;
}

void idleBench(double seconds) {
    TelnetModemOptions o;
    o.port = 0;
    TelnetModem modem(o);
    modem.listen();
    Board b;
    configure(b);
    PipeConsole console;
    b.line = &modem;
    b.console = &console;
    resetModem(b);

    std::thread presser([&] {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        console.press(0x01);  // control-A: a hot key that ends the wait
    });
    double cpu0 = cpuSeconds();
    auto t0 = Steady::now();
    while (waitForKey(b) != 0) {}
    double wall = std::chrono::duration<double>(Steady::now() - t0).count();
    double cpu = cpuSeconds() - cpu0;
    presser.join();

    double rcpu0 = cpuSeconds();
    auto r0 = Steady::now();
    poll(nullptr, 0, static_cast<int>(seconds * 1000));
    double rwall = std::chrono::duration<double>(Steady::now() - r0).count();
    double rcpu = cpuSeconds() - rcpu0;

    std::printf("idle key wait:    %.3f s CPU in %.2f s wall = %.3f%% of one core\n", cpu, wall, 100 * cpu / wall);
    std::printf("poll() reference: %.3f s CPU in %.2f s wall = %.3f%% of one core\n", rcpu, rwall, 100 * rcpu / rwall);
}

void echoBench(int rounds) {
    // the board: answers one caller and echoes every key until 'Z'
    TelnetModemOptions o;
    o.port = 0;
    TelnetModem modem(o);
    modem.listen();
    Board b;
    configure(b);
    b.line = &modem;
    b.call.curUser.screenWidth = 80;
    resetModem(b);
    int caller = connectLoopback(modem.boundPort());
    for (int i = 0; i < 1000 && !b.call.online; ++i) waitForKey(b);
    std::atomic<bool> done{false};
    std::thread board([&] {
        try {
            while (getKey(b, true) != 'Z') b.call.crtColumn = 0;  // no line wrapping in the way
        } catch (...) {}
        done = true;
    });

    // a plain TCP echo server beside it
    int lfd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(lfd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    socklen_t len = sizeof sa;
    getsockname(lfd, reinterpret_cast<sockaddr*>(&sa), &len);
    listen(lfd, 1);
    std::thread echo([&] {
        int fd = accept(lfd, nullptr, nullptr);
        int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        char buf[256];
        for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) {
            [[maybe_unused]] ssize_t w = write(fd, buf, static_cast<size_t>(n));
        }
        close(fd);
    });
    int plain = connectLoopback(ntohs(sa.sin_port));

    std::vector<double> viaBoard, viaEcho;
    for (int i = 0; i < rounds; ++i) {
        char c = static_cast<char>('a' + i % 25);
        viaBoard.push_back(roundTrip(caller, c));
        viaEcho.push_back(roundTrip(plain, c));
    }
    [[maybe_unused]] ssize_t n = write(caller, "Z", 1);
    board.join();
    close(plain);
    echo.join();
    close(lfd);
    close(caller);

    double mb = median(viaBoard), me = median(viaEcho);
    std::printf("keystroke echo via the board: median %.1f us over %d keys\n", mb, rounds);
    std::printf("plain TCP echo server:        median %.1f us\n", me);
    std::printf("ratio: %.2f (target under 2)\n", mb / me);
}

}  // namespace

int main() {
    // The board writes its capture file (audit.NNN) where it runs: run in a scratch directory.
    char dir[] = "/tmp/vlmrbench.XXXXXX";
    if (!mkdtemp(dir) || chdir(dir) != 0) {
        std::perror("scratch directory");
        return 1;
    }
    idleBench(5.0);
    echoBench(2000);
    std::remove("audit.000");
    std::remove("audit.con");
    rmdir(dir);
    return 0;
}
