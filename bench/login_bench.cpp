// The cost of one login on the real board, driven over telnet the way a caller logs in:
//  (a) the time from the password's Enter to the logged-in prompt, beside the same round trip for a
//      name that is not in the log (no hash), both medians of the same run;
//  (b) the Argon2id hash alone, in this process: its time and the peak memory it takes (the maximum
//      resident size before and after);
//  (c) the board's resident memory while idle before any login and again after the logins, and its
//      peak: the hash's memory is given back.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/password.h"

#include "bench/benchnet.h"

using namespace vlmr;

namespace {

using Steady = std::chrono::steady_clock;

double msSince(Steady::time_point t) { return std::chrono::duration<double, std::milli>(Steady::now() - t).count(); }

long procStatusKb(pid_t pid, const char* field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::string(field).size());
    return -1;
}

// A caller on a plain TCP connection (the board's telnet negotiation is left unanswered).
class Caller {
public:
    explicit Caller(uint16_t port) {
        for (int i = 0; i < 100 && fd_ < 0; ++i) {
            int s = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(port);
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
                fd_ = s;
            } else {
                close(s);
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
    }
    ~Caller() {
        if (fd_ >= 0) close(fd_);
    }
    void send(const std::string& s) {
        for (char c : s) { [[maybe_unused]] ssize_t n = write(fd_, &c, 1); }
    }
    // Waits until `text` has come; false after 30 s.
    bool expect(const std::string& text) {
        auto until = Steady::now() + std::chrono::seconds(30);
        for (;;) {
            size_t at = buf_.find(text);
            if (at != std::string::npos) {
                buf_.erase(0, at + text.size());
                return true;
            }
            int left =
                static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(until - Steady::now()).count());
            if (left <= 0) return false;
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, left) <= 0) return false;
            char b[4096];
            ssize_t n = read(fd_, b, sizeof b);
            if (n <= 0) return false;
            buf_.append(b, static_cast<size_t>(n));
        }
    }
    // The room prompt: "Lobby> " with nothing after it for a moment (room lists show "Lobby> " too).
    bool expectPrompt() {
        for (;;) {
            if (!expect("Lobby> ")) return false;
            pollfd p{fd_, POLLIN, 0};
            if (buf_.empty() && poll(&p, 1, 300) == 0) return true;
        }
    }
    void prompt(const std::string& keys) {
        if (!expectPrompt()) {
            std::fprintf(stderr, "login_bench: no room prompt (before: %s)\n", buf_.c_str());
            std::exit(1);
        }
        send(keys);
    }
    // The keys, then the time until `text` came.
    double timed(const std::string& keys, const std::string& text) {
        buf_.clear();
        auto t = Steady::now();
        send(keys);
        if (!expect(text)) {
            std::fprintf(stderr, "login_bench: no \"%s\"\n", text.c_str());
            std::exit(1);
        }
        return msSince(t);
    }
    void step(const std::string& text, const std::string& keys) {
        if (!expect(text)) {
            std::fprintf(stderr, "login_bench: no \"%s\" (before: %s)\n", text.c_str(), buf_.c_str());
            std::exit(1);
        }
        send(keys);
    }

private:
    int fd_ = -1;
    std::string buf_;
};

}  // namespace

int main(int argc, char** argv) {
    char dirTemplate[] = "/tmp/vlmr-loginbench-XXXXXX";
    std::string dir = mkdtemp(dirTemplate);
    std::string make = std::string(VLMR_VLMRCNFG) + " " + dir + " >/dev/null";
    if (std::system(make.c_str()) != 0) return 1;
    uint16_t port = freePort();
    std::ofstream(dir + "/vlmrport.sys") << "0 telnet 127.0.0.1:" << port << " ring-interval=0.1\n";

    pid_t board = fork();
    if (board == 0) {
        if (chdir(dir.c_str()) != 0) _exit(127);
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        execl(VLMR_VELLMOR, "vellmor", static_cast<char*>(nullptr));
        _exit(127);
    }

    {
        Caller c(port);
        c.prompt("");
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        long idleBefore = procStatusKb(board, "VmRSS:");
        long peakBefore = procStatusKb(board, "VmHWM:");

        // An account, made as a new caller makes one.
        c.step("", "l");
        c.step("name", "Bench User\r");
        c.step("(Y/N)", "y");
        c.step("abort", "bench1234\r");
        c.step("confirm", "bench1234\r");
        c.step("Ok?", "y");
        c.step("expert", "y");
        c.step("Configure: ", "q");
        c.step("Confirm save", "y");
        c.step("Msg: ", "\r");
        c.prompt(".ts");
        c.prompt("");

        const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;  // logins to measure
        std::vector<double> login, anchor;
        for (int i = 0; i < rounds; ++i) {
            c.step("", "l");
            c.step("name", "Nobody Here");
            anchor.push_back(c.timed("\r", "(Y/N)"));
            c.step("", "n");
            c.prompt("l");
            c.step("name", "Bench User\r");
            c.step("password", "bench1234");
            login.push_back(c.timed("\r", "(Bench User)"));
            c.prompt(".ts");
            c.step("logoff", "");
            c.prompt("");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        long idleAfter = procStatusKb(board, "VmRSS:");
        long peakAfter = procStatusKb(board, "VmHWM:");

        std::printf("login, password to prompt (median of %d): %8.1f ms\n", rounds, median(login));
        std::printf("  anchor: unknown name to its question:    %8.1f ms\n", median(anchor));
        std::printf("board resident memory idle: before logins %ld kB, after %ld kB\n", idleBefore, idleAfter);
        std::printf("board peak resident memory: before logins %ld kB, after %ld kB\n", peakBefore, peakAfter);
    }

    // The hash alone, in this process.
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    long maxBefore = ru.ru_maxrss;
    auto t = Steady::now();
    std::string h = hashPassword("bench1234");
    double hashMs = msSince(t);
    getrusage(RUSAGE_SELF, &ru);
    std::printf("Argon2id hash alone: %.1f ms, peak resident %ld kB -> %ld kB (+%ld kB)\n", hashMs, maxBefore,
                ru.ru_maxrss, ru.ru_maxrss - maxBefore);

    kill(board, SIGTERM);
    waitpid(board, nullptr, 0);
    std::string clean = "rm -rf " + dir;
    return std::system(clean.c_str()) == 0 && !h.empty() ? 0 : 1;
}
