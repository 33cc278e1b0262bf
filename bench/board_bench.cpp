// The real `vellmor` program on its telnet line, driven over TCP the way a caller drives it, each figure
// beside its anchor measured in the same run (a plain program doing the least the same job needs):
//
//   start-up to the first banner byte     goal <= 50 ms   anchor: a plain server started the same way
//   connection to the first banner byte   goal <= 50 ms   anchor: a plain server's first byte
//   keystroke echo at a prompt            goal <= 2x the plain TCP echo server at the median, 3x at p99
//   a 256 KB help file to a fast client   goal <= 3x the plain send of the same bytes
//   idle, without and with a caller       goal <= 0.01 % of a core   anchor: a process blocked in read
//   calls one after another (connect, banner, prompt, hang up): calls per second
//
// The board runs headless (no terminal) in a fresh board directory made by vlmrcnfg, with its console
// copy of the calls asked for (VLMR_CONSOLE_COPY=1), as a sysop at a terminal has it, going to standard
// error, here /dev/null. Run: build/bench/board_bench (or `make bench`).
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/benchnet.h"
#include "tests/support/telnetcaller.h"

using namespace vlmr;

namespace {

using Steady = std::chrono::steady_clock;
constexpr uint8_t IAC = 255;

double usSince(Steady::time_point t) { return std::chrono::duration<double, std::micro>(Steady::now() - t).count(); }

struct Figures {
    double median = 0, p99 = 0;
};

Figures figures(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    if (v.empty()) return {};
    return {v[v.size() / 2], v[std::min(v.size() - 1, v.size() * 99 / 100)]};
}

// A caller's side: reads what comes, with the telnet commands taken out of the text.
class Caller {
public:
    explicit Caller(int fd) : fd_(fd) {}
    ~Caller() {
        if (fd_ >= 0) close(fd_);
    }
    Caller(const Caller&) = delete;
    Caller& operator=(const Caller&) = delete;
    bool ok() const { return fd_ >= 0; }
    void send(std::string_view s) { [[maybe_unused]] ssize_t n = ::write(fd_, s.data(), s.size()); }
    // Reads until the text holds `want` after `from`; false at end of file or after 10 s.
    bool waitFor(std::string_view want, size_t from = 0) {
        auto end = Steady::now() + std::chrono::seconds(10);
        while (text.find(want, from) == std::string::npos) {
            int ms =
                static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(end - Steady::now()).count());
            if (ms <= 0 || !readSome(ms)) return false;
        }
        return true;
    }
    // Reads until `total` bytes have come over the wire in all.
    bool waitForBytes(size_t total) {
        while (received < total)
            if (!readSome(10000)) return false;
        return true;
    }
    // Reads until at least one byte of text has come.
    bool waitForText() {
        while (text.empty())
            if (!readSome(10000)) return false;
        return true;
    }
    std::string text;
    size_t received = 0;  // bytes on the wire

private:
    bool readSome(int ms) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0) return false;
        char buf[65536];
        ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n <= 0) return false;
        received += static_cast<size_t>(n);
        for (ssize_t i = 0; i < n; ++i) {
            auto c = static_cast<uint8_t>(buf[i]);
            if (skip_ > 0) {
                --skip_;
            } else if (afterIac_) {
                afterIac_ = false;
                if (c == IAC)
                    text += static_cast<char>(c);
                else if (c >= 251)
                    skip_ = 1;
            } else if (c == IAC) {
                afterIac_ = true;
            } else {
                text += static_cast<char>(c);
            }
        }
        return true;
    }
    int fd_;
    bool afterIac_ = false;
    int skip_ = 0;
};

pid_t spawn(const std::vector<std::string>& args, const std::string& dir) {
    pid_t pid = fork();
    if (pid == 0) {
        if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(127);
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        setenv("VLMR_CONSOLE_COPY", "1", 1);
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

void stopProcess(pid_t pid) {
    kill(pid, SIGTERM);
    int st = 0;
    waitpid(pid, &st, 0);
}

// CPU time the process has used, from the scheduler's own count (nanoseconds).
double cpuSeconds(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/schedstat");
    double ns = 0;
    f >> ns;
    return ns / 1e9;
}

// ---- the anchors: plain programs doing the least each job needs (this program, run with a role)

int plainServer(const char* role, uint16_t port, const char* file) {
    int lfd = socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(lfd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(lfd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || listen(lfd, 8) != 0) return 1;
    std::string data;
    if (file) {
        std::ifstream f(file, std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        data = ss.str();
    }
    for (;;) {
        int fd = accept(lfd, nullptr, nullptr);
        if (fd < 0) continue;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (!strcmp(role, "greet")) {
            [[maybe_unused]] ssize_t n = write(fd, "W", 1);  // the first byte of a banner
            char buf[64];
            while (read(fd, buf, sizeof buf) > 0) {}
        } else if (!strcmp(role, "echo")) {
            char buf[256];
            for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) {
                [[maybe_unused]] ssize_t w = write(fd, buf, static_cast<size_t>(n));
            }
        } else {  // "send": the whole file for every byte received
            char buf[64];
            while (read(fd, buf, sizeof buf) > 0) {
                size_t off = 0;
                while (off < data.size()) {
                    ssize_t w = write(fd, data.data() + off, data.size() - off);
                    if (w <= 0) break;
                    off += static_cast<size_t>(w);
                }
            }
        }
        close(fd);
    }
}

// ---- the run

struct Bench {
    std::string self, vellmor, vlmrcnfg, dir;
    uint16_t port = 0;
    pid_t board = -1;

    void makeBoard() {
        char tmpl[] = "/tmp/vlmrbench.XXXXXX";
        dir = mkdtemp(tmpl);
        std::string cmd = vlmrcnfg + " " + dir + " >/dev/null 2>&1";
        if (std::system(cmd.c_str()) != 0) {
            std::fprintf(stderr, "vlmrcnfg failed\n");
            std::exit(1);
        }
        port = freePort();
        std::ofstream(dir + "/vlmrport.sys") << "0 telnet 127.0.0.1:" << port << "\n";
        // A quarter of a megabyte of help text, in lines of ordinary words.
        std::ofstream help(dir + "/help/big.hlp");
        std::string line = "The quick brown fox jumps over the lazy dog and runs back again to the barn door.\n";
        for (size_t n = 0; n < 256 * 1024; n += line.size()) help << line;
        help << "END-OF-HELP\n";
    }

    void startBoard() { board = spawn({vellmor}, dir); }
    void stopBoard() {
        if (board > 0) stopProcess(board);
        board = -1;
    }
};

// Starts a program and connects as soon as its listener takes connections; the time to the first byte.
double firstByteAfterStart(const std::function<pid_t()>& start, uint16_t port, pid_t& pid) {
    {
        auto t0 = Steady::now();
        pid = start();
        for (;;) {
            int fd = connectLoopback(port);
            if (fd >= 0) {
                Caller c(fd);
                if (!c.waitForText()) return -1;
                return usSince(t0);
            }
            usleep(200);
        }
    }
}

void print(const char* what, Figures f, Figures anchor, const char* goal) {
    std::printf("%-44s median %9.1f us  p99 %9.1f us | anchor median %8.1f us  p99 %8.1f us | x%.2f / x%.2f  %s\n",
                what, f.median, f.p99, anchor.median, anchor.p99, f.median / anchor.median, f.p99 / anchor.p99, goal);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && !strcmp(argv[1], "--serve")) {
        return plainServer(argv[2], static_cast<uint16_t>(std::atoi(argv[3])), argc > 4 ? argv[4] : nullptr);
    }
    signal(SIGPIPE, SIG_IGN);
    Bench bench;
    char exe[4096] = {};
    if (readlink("/proc/self/exe", exe, sizeof exe - 1) <= 0) return 1;
    bench.self = exe;
    bench.vellmor = VLMR_VELLMOR;
    bench.vlmrcnfg = VLMR_VLMRCNFG;
    bench.makeBoard();
    std::printf("board %s in %s, telnet port %u\n", bench.vellmor.c_str(), bench.dir.c_str(), bench.port);

    // 1. start-up to the first banner byte
    {
        std::vector<double> board, plain;
        uint16_t plainPort = freePort();
        for (int i = 0; i < 15; ++i) {
            pid_t pid = -1;
            board.push_back(firstByteAfterStart([&] { return spawn({bench.vellmor}, bench.dir); }, bench.port, pid));
            stopProcess(pid);
            plain.push_back(firstByteAfterStart(
                [&] {
                    return spawn({bench.self, "--serve", "greet", std::to_string(plainPort)}, "");
                },
                plainPort, pid));
            stopProcess(pid);
        }
        print("start-up to first banner byte", figures(board), figures(plain), "(goal <= 50 ms)");
    }

    bench.startBoard();
    uint16_t greetPort = freePort(), echoPort = freePort(), sendPort = freePort();
    pid_t greet = spawn({bench.self, "--serve", "greet", std::to_string(greetPort)}, "");
    pid_t echo = spawn({bench.self, "--serve", "echo", std::to_string(echoPort)}, "");
    pid_t sender = spawn({bench.self, "--serve", "send", std::to_string(sendPort), bench.dir + "/help/big.hlp"}, "");
    usleep(300000);

    // 2. a connection to its banner, and calls one after another
    {
        std::vector<double> banner, plain;
        int calls = 0;
        auto t0 = Steady::now();
        for (int i = 0; i < 200; ++i) {
            auto c0 = Steady::now();
            Caller c(connectLoopback(bench.port));
            if (!c.ok() || !c.waitForText()) break;
            banner.push_back(usSince(c0));
            if (!c.waitFor("Lobby> ")) break;
            ++calls;
        }
        double callSeconds = usSince(t0) / 1e6;
        int plainCalls = 0;
        auto p0 = Steady::now();
        for (int i = 0; i < 200; ++i) {
            auto c0 = Steady::now();
            Caller c(connectLoopback(greetPort));
            if (!c.ok() || !c.waitForText()) break;
            plain.push_back(usSince(c0));
            ++plainCalls;
        }
        double plainSeconds = usSince(p0) / 1e6;
        print("connection to first banner byte", figures(banner), figures(plain), "(goal <= 50 ms)");
        std::printf(
            "%-44s %9.1f calls/s (connect, banner, prompt, hang up) | anchor %9.1f calls/s (connect, a "
            "byte, close)\n",
            "calls one after another", calls / callSeconds, plainCalls / plainSeconds);
    }

    // 3. keystroke echo at a prompt (the login name): a letter, then a backspace to keep the field short
    {
        Caller c(connectLoopback(bench.port));
        c.waitFor("Lobby> ");
        size_t from = c.text.size();
        c.send("l");
        c.waitFor("abort): ", from);
        Caller plainEcho(connectLoopback(echoPort));
        std::vector<double> board, plain;
        for (int i = 0; i < 2000; ++i) {
            char k = static_cast<char>('a' + i % 26);
            from = c.text.size();
            auto t = Steady::now();
            c.send(std::string(1, k));
            c.waitFor(std::string(1, k), from);
            board.push_back(usSince(t));
            from = c.text.size();
            c.send("\b");
            c.waitFor("\b \b", from);

            from = plainEcho.text.size();
            t = Steady::now();
            plainEcho.send(std::string(1, k));
            plainEcho.waitFor(std::string(1, k), from);
            plain.push_back(usSince(t));
        }
        print("keystroke echo at a prompt", figures(board), figures(plain), "(goal x2 median, x3 p99)");
        c.send("\x03");
    }

    // 4. a 256 KB help file to a fast client
    {
        std::vector<double> board, plain;
        size_t boardBytes = 0, fileBytes = 0;
        struct stat st {};
        stat((bench.dir + "/help/big.hlp").c_str(), &st);
        fileBytes = static_cast<size_t>(st.st_size);
        Caller c(connectLoopback(bench.port));
        c.waitFor("Lobby> ");
        Caller p(connectLoopback(sendPort));
        for (int i = 0; i < 15; ++i) {
            size_t from = c.text.size();
            c.send(".h");
            c.waitFor("Help ", from);
            from = c.text.size();
            size_t wire0 = c.received;
            auto t = Steady::now();
            c.send("big\r");
            if (!c.waitFor("END-OF-HELP", from)) {
                std::printf("help file: no end seen (%zu bytes)\n", c.text.size() - from);
                break;
            }
            board.push_back(usSince(t));
            boardBytes = c.received - wire0;
            c.waitFor("Lobby> ", from);

            size_t pfrom = p.received;
            t = Steady::now();
            p.send("x");
            p.waitForBytes(pfrom + fileBytes);
            plain.push_back(usSince(t));
        }
        print("256 KB help file to a fast client", figures(board), figures(plain), "(goal <= x3)");
        std::printf("%-44s board sent %zu bytes, the plain send %zu\n", "", boardBytes, fileBytes);
    }

    // 5. idle, without and with a caller, beside a process blocked in read (the echo server)
    {
        auto idle = [&](const char* what) {
            double b0 = cpuSeconds(bench.board), a0 = cpuSeconds(echo);
            auto t = Steady::now();
            sleep(10);
            double wall = usSince(t) / 1e6;
            double b = cpuSeconds(bench.board) - b0, a = cpuSeconds(echo) - a0;
            std::printf("%-44s %.5f %% of a core | anchor (blocked in read) %.5f %%  (goal <= 0.01 %%)\n", what,
                        100 * b / wall, 100 * a / wall);
        };
        idle("idle, no caller");
        Caller c(connectLoopback(bench.port));
        c.waitFor("Lobby> ");
        idle("idle, a caller at the prompt");
    }

    bench.stopBoard();
    stopProcess(greet);
    stopProcess(echo);
    stopProcess(sender);
    std::string rm = "rm -rf " + bench.dir;
    [[maybe_unused]] int r = std::system(rm.c_str());
    return 0;
}
