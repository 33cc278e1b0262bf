// The real `vellmor` program on its telnet line, driven over TCP the way a caller drives it, each figure
// beside its anchor measured in the same run (a plain program doing the least the same job needs):
//
//   start-up to the first banner byte     goal <= 50 ms   anchor: a plain server started the same way
//   connection to the first banner byte   goal <= 50 ms   anchor: a plain server's first byte
//   calls one after another (connect, banner, prompt, hang up): calls per second, and the calls whose
//     banner took over a second (a lost ring costs two)   goal: none
//   a call's CPU: the board's user and system time over those calls, less that of a start and stop
//     without calls, per call (the kernel's account of the ended process, as getrusage gives it)
//                                         goal <= 10x a plain server's per connection
//   keystroke echo at a prompt            goal <= 2x the plain TCP echo server at the median, 3x at p99
//   system calls per key (strace -c -f on the board over the typed keys, when strace is there)
//                                         goal <= 4   anchor: the plain echo server
//   a 256 KB help file to a fast client   goal <= 3x the plain send of the same bytes
//   idle, without and with a caller       goal <= 0.01 % of a core   anchor: a process blocked in read
//
// Both sides of every figure are read by the same reader, the cheapest one that sees the bytes (large
// reads, memmem for the text awaited): the anchor does not carry a client's per-byte telnet parse.
// The board runs headless (no terminal) in a fresh board directory made by vlmrcnfg, with its console
// copy of the calls asked for (VLMR_CONSOLE_COPY=1), as a sysop at a terminal has it, going to standard
// error, here /dev/null. Run: build/bench/board_bench (or `make bench`); `board_bench WORD` runs only
// the sections whose name holds WORD (start-up, calls, keys, help, idle).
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

double usSince(Steady::time_point t) { return std::chrono::duration<double, std::micro>(Steady::now() - t).count(); }

struct Figures {
    double median = 0, p99 = 0, max = 0;
};

Figures figures(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    if (v.empty()) return {};
    return {v[v.size() / 2], v[std::min(v.size() - 1, v.size() * 99 / 100)], v.back()};
}

// The system calls `pid` makes (its threads too) while `work` runs, counted by strace; -1 without strace.
long systemCalls(pid_t pid, const std::function<void()>& work) {
    if (access("/usr/bin/strace", X_OK) != 0) return -1;
    char out[] = "/tmp/vlmrstrace.XXXXXX";
    int outFd = mkstemp(out);
    if (outFd < 0) return -1;
    close(outFd);
    int ready[2];
    if (pipe(ready) != 0) return -1;
    pid_t tracer = fork();
    if (tracer == 0) {
        dup2(ready[1], 2);  // "attached" comes on standard error
        close(ready[0]);
        std::string p = std::to_string(pid);
        execl("/usr/bin/strace", "strace", "-c", "-f", "-p", p.c_str(), "-o", out, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(ready[1]);
    // strace says it has attached on standard error
    std::string said;
    char buf[256];
    while (said.find("attached") == std::string::npos) {
        pollfd p{ready[0], POLLIN, 0};
        if (poll(&p, 1, 5000) <= 0) break;
        ssize_t n = read(ready[0], buf, sizeof buf);
        if (n <= 0) break;
        said.append(buf, static_cast<size_t>(n));
    }
    work();
    kill(tracer, SIGINT);
    int st = 0;
    waitpid(tracer, &st, 0);
    close(ready[0]);
    // the summary's last line: "100.00 seconds usecs/call calls errors total"
    std::ifstream summary(out);
    std::string line, total;
    while (std::getline(summary, line))
        if (line.find(" total") != std::string::npos) total = line;
    unlink(out);
    std::istringstream fields(total);
    double percent = 0, seconds = 0;
    long usecs = 0, calls = -1;
    fields >> percent >> seconds >> usecs >> calls;
    return calls;
}

struct Bench {
    std::string vellmor, vlmrcnfg, dir;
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

    pid_t start() const { return spawnQuiet({vellmor}, dir); }
    void startBoard() { board = start(); }
    double stopBoard() {
        double cpu = board > 0 ? stopProcess(board) : 0;
        board = -1;
        return cpu;
    }
};

// Connects as soon as the listener takes connections; the time from `t0` to the first byte.
double firstByteAfter(Steady::time_point t0, uint16_t port) {
    for (;;) {
        int fd = connectLoopback(port);
        if (fd >= 0) {
            StreamReader c(fd);
            if (!c.waitForAny()) return -1;
            return usSince(t0);
        }
        usleep(200);
    }
}

// Calls one after another: connect, the first byte, then (when `prompt` is given) the prompt, hang up.
struct CallRun {
    std::vector<double> banner;  // connection to the first byte, microseconds
    double seconds = 0;
    int calls = 0;
};

CallRun callOneAfterAnother(uint16_t port, int count, const char* prompt) {
    CallRun run;
    auto t0 = Steady::now();
    for (int i = 0; i < count; ++i) {
        auto c0 = Steady::now();
        StreamReader c(connectLoopback(port));
        if (!c.ok() || !c.waitForAny()) break;
        run.banner.push_back(usSince(c0));
        if (prompt && !c.waitFor(prompt)) break;
        ++run.calls;
    }
    run.seconds = usSince(t0) / 1e6;
    return run;
}

void print(const char* what, Figures f, Figures anchor, const char* goal) {
    std::printf("%-44s median %9.1f us  p99 %9.1f us | anchor median %8.1f us  p99 %8.1f us | x%.2f / x%.2f  %s\n",
                what, f.median, f.p99, anchor.median, anchor.p99, f.median / anchor.median, f.p99 / anchor.p99, goal);
}

}  // namespace

int main(int argc, char** argv) {
    // board_bench [WORD]: only the figures whose section holds WORD (start-up, calls, keys, help, idle)
    const std::string only = argc > 1 ? argv[1] : "";
    auto wanted = [&](std::string_view section) {
        return only.empty() || section.find(only) != std::string_view::npos;
    };
    signal(SIGPIPE, SIG_IGN);
    Bench bench;
    bench.vellmor = VLMR_VELLMOR;
    bench.vlmrcnfg = VLMR_VLMRCNFG;
    bench.makeBoard();
    std::printf("board %s in %s, telnet port %u\n", bench.vellmor.c_str(), bench.dir.c_str(), bench.port);

    // 1. start-up to the first banner byte; the CPU of a start and stop without calls
    std::vector<double> boardStartCpu, plainStartCpu;
    if (wanted("start-up calls")) {
        std::vector<double> board, plain;
        for (int i = 0; i < 15; ++i) {
            auto t0 = Steady::now();
            pid_t pid = bench.start();
            board.push_back(firstByteAfter(t0, bench.port));
            boardStartCpu.push_back(stopProcess(pid));
            uint16_t plainPort = freePort();
            t0 = Steady::now();
            pid = startPlainServer("greet", plainPort);
            plain.push_back(firstByteAfter(t0, plainPort));
            plainStartCpu.push_back(stopProcess(pid));
        }
        print("start-up to first banner byte", figures(board), figures(plain), "(goal <= 50 ms)");
    }

    // 2. calls one after another on a fresh board and a fresh plain server; the CPU each call costs
    if (wanted("calls")) {
        constexpr int kCalls = 1000;
        bench.startBoard();
        usleep(300000);
        CallRun board = callOneAfterAnother(bench.port, kCalls, "Lobby> ");
        double boardCpu = bench.stopBoard() - median(boardStartCpu);
        uint16_t greetPort = freePort();
        pid_t greet = startPlainServer("greet", greetPort);
        usleep(100000);
        CallRun plain = callOneAfterAnother(greetPort, kCalls, nullptr);
        double plainCpu = stopProcess(greet) - median(plainStartCpu);
        print("connection to first banner byte", figures(board.banner), figures(plain.banner), "(goal <= 50 ms)");
        std::printf(
            "%-44s %9.1f calls/s (connect, banner, prompt, hang up) | anchor %9.1f calls/s (connect, a byte, close)\n",
            "calls one after another", board.calls / board.seconds, plain.calls / plain.seconds);
        long slow = std::count_if(board.banner.begin(), board.banner.end(), [](double us) { return us > 1e6; });
        std::printf("%-44s %ld of %d calls waited over a second for the banner (longest %.1f ms)  (goal: none)\n", "",
                    slow, board.calls, figures(board.banner).max / 1e3);
        double perCall = boardCpu / std::max(board.calls, 1) * 1e6,
               plainPerCall = plainCpu / std::max(plain.calls, 1) * 1e6;
        std::printf("%-44s %9.1f us of CPU per call | anchor %9.1f us per connection | x%.1f  (goal <= x10)\n",
                    "a call's CPU", perCall, plainPerCall, perCall / plainPerCall);
    }

    bench.startBoard();
    uint16_t echoPort = freePort(), sendPort = freePort();
    pid_t echo = startPlainServer("echo", echoPort);
    std::string help;
    {
        std::ifstream f(bench.dir + "/help/big.hlp", std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        help = ss.str();
    }
    pid_t sender = startPlainServer("send", sendPort, help);
    usleep(300000);

    // 3. keystroke echo at a prompt (the login name): a letter, then a backspace to keep the field short
    if (wanted("keys")) {
        StreamReader c(connectLoopback(bench.port));
        c.waitFor("Lobby> ");
        c.send("l");
        c.waitFor("abort): ");
        StreamReader plainEcho(connectLoopback(echoPort));
        auto typeKeys = [](StreamReader& r, int count, std::vector<double>* times) {
            for (int i = 0; i < count; ++i) {
                std::string k(1, static_cast<char>('a' + i % 26));
                auto t = Steady::now();
                r.send(k);
                r.waitFor(k);
                if (times) times->push_back(usSince(t));
                r.send("\b");
                r.waitFor("\b");
            }
        };
        std::vector<double> board, plain;
        for (int i = 0; i < 20; ++i) {
            typeKeys(c, 100, &board);
            typeKeys(plainEcho, 100, &plain);
        }
        print("keystroke echo at a prompt", figures(board), figures(plain), "(goal x2 median, x3 p99)");
        constexpr int kTraced = 500;  // letters, each with its backspace
        long boardCalls = systemCalls(bench.board, [&] { typeKeys(c, kTraced, nullptr); });
        long plainCalls = systemCalls(echo, [&] { typeKeys(plainEcho, kTraced, nullptr); });
        if (boardCalls < 0 || plainCalls < 0)
            std::printf("%-44s not counted: no /usr/bin/strace\n", "system calls per key");
        else
            std::printf("%-44s %9.2f (strace -c -f over %d keys) | anchor %9.2f  (goal <= 4)\n", "system calls per key",
                        boardCalls / (2.0 * kTraced), 2 * kTraced, plainCalls / (2.0 * kTraced));
        c.send("\x03");
    }

    // 4. a 256 KB help file to a fast client
    if (wanted("help")) {
        std::vector<double> board, plain;
        size_t boardBytes = 0;
        StreamReader c(connectLoopback(bench.port));
        c.waitFor("Lobby> ");
        StreamReader p(connectLoopback(sendPort));
        for (int i = 0; i < 15; ++i) {
            c.send(".h");
            c.waitFor("Help ");
            size_t wire0 = c.received();
            auto t = Steady::now();
            c.send("big\r");
            if (!c.waitFor("END-OF-HELP")) {
                std::printf("help file: no end seen (%zu bytes)\n", c.received() - wire0);
                break;
            }
            board.push_back(usSince(t));
            boardBytes = c.received() - wire0;
            c.waitFor("Lobby> ");

            t = Steady::now();
            p.send("x");
            p.waitFor("END-OF-HELP");
            plain.push_back(usSince(t));
        }
        print("256 KB help file to a fast client", figures(board), figures(plain), "(goal <= x3)");
        std::printf("%-44s board sent %zu bytes, the plain send %zu\n", "", boardBytes, help.size());
    }

    // 5. idle, without and with a caller, beside a process blocked in read (the echo server)
    if (wanted("idle")) {
        auto idle = [&](const char* what) {
            double b0 = cpuSecondsSoFar(bench.board), a0 = cpuSecondsSoFar(echo);
            auto t = Steady::now();
            sleep(10);
            double wall = usSince(t) / 1e6;
            double b = cpuSecondsSoFar(bench.board) - b0, a = cpuSecondsSoFar(echo) - a0;
            std::printf("%-44s %.5f %% of a core | anchor (blocked in read) %.5f %%  (goal <= 0.01 %%)\n", what,
                        100 * b / wall, 100 * a / wall);
        };
        idle("idle, no caller");
        StreamReader c(connectLoopback(bench.port));
        c.waitFor("Lobby> ");
        idle("idle, a caller at the prompt");
    }

    bench.stopBoard();
    stopProcess(echo);
    stopProcess(sender);
    std::string rm = "rm -rf " + bench.dir;
    [[maybe_unused]] int r = std::system(rm.c_str());
    return 0;
}
