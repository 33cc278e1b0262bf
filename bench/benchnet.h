// What the benchmarks that drive the real programs share: loopback ports, starting and stopping a
// program (with the CPU it used), the cheapest reader of a connection, and the plain servers that are
// the anchors (connections: connectLoopback in tests/support/telnetcaller.h).
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace vlmr {

// The middle of the figures (-1 for none).
inline double median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Reads the connection `fd` until the byte `key` has come by; false when it ends first.
inline bool readUntilByte(int fd, char key) {
    for (;;) {
        char buf[256];
        ssize_t got = read(fd, buf, sizeof buf);
        if (got <= 0) return false;
        if (std::find(buf, buf + got, key) != buf + got) return true;
    }
}

inline uint16_t freePort() {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    socklen_t len = sizeof sa;
    getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    close(fd);
    return ntohs(sa.sin_port);
}

// Starts `args` in `dir` (none: here) with standard input, output and error on /dev/null and the
// console copy of the calls asked for (VLMR_CONSOLE_COPY=1), as a sysop at a terminal has it.
inline pid_t spawnQuiet(const std::vector<std::string>& args, const std::string& dir) {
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

// Ends a program started here and returns the CPU seconds (user and system) it used in all: the
// kernel's account of the finished process, as getrusage gives it.
inline double stopProcess(pid_t pid) {
    kill(pid, SIGTERM);
    int st = 0;
    rusage ru{};
    wait4(pid, &st, 0, &ru);
    return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
           static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// CPU time a running process has used so far, from the scheduler's own count.
inline double cpuSecondsSoFar(pid_t pid) {
    FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/schedstat").c_str(), "r");
    double ns = 0;
    if (f) {
        if (std::fscanf(f, "%lf", &ns) != 1) ns = 0;
        std::fclose(f);
    }
    return ns / 1e9;
}

// The cheapest reader that still sees the bytes: reads what comes in large pieces, counts it, and
// looks for a text with memmem (no telnet parse: the texts looked for hold no telnet command).
class StreamReader {
public:
    explicit StreamReader(int fd) : fd_(fd), buf_(1 << 18) {}
    ~StreamReader() {
        if (fd_ >= 0) close(fd_);
    }
    StreamReader(const StreamReader&) = delete;
    StreamReader& operator=(const StreamReader&) = delete;
    bool ok() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    void send(std::string_view s) { [[maybe_unused]] ssize_t n = ::write(fd_, s.data(), s.size()); }
    size_t received() const { return received_; }

    // Reads until `want` has come after what an earlier look found; false at the end or after 30 s.
    bool waitFor(std::string_view want) {
        std::string carry = std::move(rest_);
        rest_.clear();
        if (size_t at = carry.find(want); at != std::string::npos) {
            rest_ = carry.substr(at + want.size());
            return true;
        }
        // The end of the last piece: `want` may straddle two.
        std::string tail = carry.substr(carry.size() - std::min(carry.size(), want.size() - 1));
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;) {
            ssize_t got = readSome(until);
            if (got <= 0) return false;
            const auto n = static_cast<size_t>(got);
            if (!tail.empty()) {
                std::string joint = tail + std::string(buf_.data(), std::min(n, want.size() - 1));
                if (size_t at = joint.find(want); at != std::string::npos) {
                    size_t after = at + want.size() - tail.size();
                    rest_.assign(buf_.data() + after, n - after);
                    return true;
                }
            }
            if (const void* p = memmem(buf_.data(), n, want.data(), want.size())) {
                size_t after = static_cast<size_t>(static_cast<const char*>(p) - buf_.data()) + want.size();
                rest_.assign(buf_.data() + after, n - after);
                return true;
            }
            size_t keep = std::min(n, want.size() - 1);
            tail.assign(buf_.data() + n - keep, keep);
        }
    }
    // Reads until something has come (kept for the next waitFor); false at the end or after 30 s.
    bool waitForAny() {
        if (!rest_.empty()) return true;
        ssize_t got = readSome(std::chrono::steady_clock::now() + std::chrono::seconds(30));
        if (got <= 0) return false;
        rest_.assign(buf_.data(), static_cast<size_t>(got));
        return true;
    }
    // Reads until `total` bytes have come in all; false at the end or after 30 s.
    bool waitForBytes(size_t total) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (received_ < total)
            if (readSome(until) <= 0) return false;
        return true;
    }

private:
    ssize_t readSome(std::chrono::steady_clock::time_point until) {
        for (;;) {
            ssize_t n = recv(fd_, buf_.data(), buf_.size(), MSG_DONTWAIT);
            if (n > 0) {
                received_ += static_cast<size_t>(n);
                return n;
            }
            if (n == 0 || (errno != EAGAIN && errno != EINTR)) return -1;
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            if (left.count() <= 0) return -1;
            pollfd p{fd_, POLLIN, 0};
            poll(&p, 1, static_cast<int>(left.count()));
        }
    }
    int fd_;
    std::vector<char> buf_;
    std::string rest_;  // what came after the text the last look found
    size_t received_ = 0;
};

// A plain server on 127.0.0.1:`port`, in a child process, one connection after another, doing the least
// a job needs: "greet" writes one byte (the first of a banner) and reads until the caller goes; "echo"
// writes back what it reads; "send" writes all of `data` for every piece it reads.
inline pid_t startPlainServer(const char* role, uint16_t port, std::string data = {}) {
    int lfd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(lfd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(lfd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || listen(lfd, 8) != 0) {
        close(lfd);
        return -1;
    }
    pid_t pid = fork();
    if (pid != 0) {
        close(lfd);
        return pid;
    }
    for (;;) {
        int fd = accept(lfd, nullptr, nullptr);
        if (fd < 0) continue;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        char buf[256];
        if (!std::strcmp(role, "greet")) {
            [[maybe_unused]] ssize_t n = write(fd, "W", 1);
            while (read(fd, buf, sizeof buf) > 0) {}
        } else if (!std::strcmp(role, "echo")) {
            for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) {
                [[maybe_unused]] ssize_t w = write(fd, buf, static_cast<size_t>(n));
            }
        } else {
            while (read(fd, buf, sizeof buf) > 0) {
                for (size_t off = 0; off < data.size();) {
                    ssize_t w = write(fd, data.data() + off, data.size() - off);
                    if (w <= 0) break;
                    off += static_cast<size_t>(w);
                }
            }
        }
        close(fd);
    }
}

}  // namespace vlmr
