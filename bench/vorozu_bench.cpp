// One binkp session carrying 1,000 small files each way (2 KB each, the size of a small mail packet)
// between two boards' vorozu (the caller's callout, the answerer's "0" on the accepted socket, as the
// board's binkp line runs it), beside the same files between two binkd (binkd -p calling binkd -s)
// in the same run. Each figure is from the caller's start to its end, the listener already up.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fmt/format.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/benchnet.h"
#include "formats/noderecord.h"
#include "platform/process.h"

using namespace vlmr;
namespace fs = std::filesystem;

namespace {

using Steady = std::chrono::steady_clock;

// Files queued on each side, so a complete session delivers 2 * kFiles = 2000; both the arrival
// check and the files/s figure use that doubled number.
constexpr int kFiles = 1000;
constexpr size_t kFileSize = 2048;
// Both ends of a session are given this one password, so neither side's configuration has to swap
// an own and a peer password.
constexpr const char* kNodePassword = "Bench-pw-1";

std::string readAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void writeAll(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Runs a program to its end with its output discarded. A program that could not be started gives
// 127, the shell's code for a command not found, so callers need only test for 0. The /dev/null
// descriptor is opened once and kept for later calls.
int run(const std::vector<std::string>& args, const std::string& dir = "") {
    static int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    ProcessSpec spec;
    spec.args = args;
    spec.directory = dir;
    spec.stdoutFd = devNull;
    spec.quietErrors = true;
    Process p = startProcess(spec);
    return p.pid < 0 ? 127 : waitProcess(p);
}

// The seed runs on from file to file, so the contents differ within a directory, while the same
// seed gives the same bytes again. Both sessions use 1 for the caller's files and 2 for the
// answerer's, and so carry equal data.
void fillFiles(const std::string& dir, const std::string& prefix, uint32_t seed) {
    fs::create_directories(dir);
    std::string bytes(kFileSize, '\0');
    for (int i = 0; i < kFiles; ++i) {
        for (auto& c : bytes) {
            seed = seed * 1664525u + 1013904223u;
            // The top byte is taken because the low bits of such a generator repeat quickly: the
            // lowest one merely alternates.
            c = static_cast<char>(seed >> 24);
        }
        writeAll(fmt::format("{}/{}{:04}.pkt", dir, prefix, i), bytes);
    }
}

// With the error code given, a directory that was never created counts as 0 instead of throwing.
// Subdirectories are neither counted nor entered.
size_t countFiles(const std::string& dir) {
    size_t n = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.is_regular_file()) ++n;
    return n;
}

// A board with the network on and one node, the other side.
bool makeNetBoard(const std::string& dir, const std::string& own, const std::string& peer, const std::string& reach) {
    fs::create_directories(dir);
    // This first run comes before the edits because vlmrcnfg.sys is read back below; the run at
    // the end takes in the node record and the changed settings.
    if (run({VLMR_VLMRCNFG, dir}) != 0) return false;
    NodeRecord node;
    // Both boards can use the same id for their peer, since each knows just one node; vorozu.cfg
    // ties the id to the peer's address.
    node.nodeId = "FN 502 0009";
    node.nodeName = "Peer";
    node.ourPassword = node.theirPassword = kNodePassword;
    node.nodeFlags = NODE_IN_USE | NODE_LOCAL | NODE_CALL_EVERY_SESSION;
    node.nodeCounter = 1;
    auto bytes = node.encode();
    writeAll(dir + "/vlmrnet.sys", std::string(bytes.begin(), bytes.end()));
    fs::remove(dir + "/vlmrtabl.sys");  // made again from the data files, with the node table
    std::string settings = readAll(dir + "/vlmrcnfg.sys");
    // Matches this exact spelling only; with other spacing the settings would be written back
    // unchanged.
    settings = std::regex_replace(settings, std::regex("networkOn = no"), "networkOn = yes");
    writeAll(dir + "/vlmrcnfg.sys", settings);
    // An empty reach ends the node line after the address, which is enough for the board that only
    // answers.
    writeAll(dir + "/vorozu.cfg", fmt::format("address = {}\nnode \"FN 502 0009\" {} {}\n", own, peer, reach));
    return run({VLMR_VLMRCNFG, dir}) == 0;
}

// The port is left at 0 in the bind, so the system picks a free one and getsockname reads it back.
// As the socket already listens on return, a caller that connects before accept waits in the
// backlog.
int listenLoopback(uint16_t& port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    listen(fd, 1);
    socklen_t len = sizeof sa;
    getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    port = ntohs(sa.sin_port);
    return fd;
}

double vorozuSession(const std::string& root) {
    uint16_t port = 0;
    // Opened before the boards are made, because the caller's configuration needs the port number.
    int listener = listenLoopback(port);
    std::string a = root + "/a", b = root + "/b";
    if (!makeNetBoard(a, "2:5020/1", "2:5020/2", fmt::format("binkp 127.0.0.1:{}", port)) ||
        !makeNetBoard(b, "2:5020/2", "2:5020/1", "")) {
        std::puts("vorozu: the boards could not be made");
        return -1;
    }
    // The directory is named after the peer's address, with point 0 at the end: 2:5020/2 becomes
    // 2.5020.2.0.
    fillFiles(a + "/spool/outbound/2.5020.2.0", "a", 1);
    fillFiles(b + "/spool/outbound/2.5020.1.0", "b", 2);
    // Needs its own thread, as the callout below blocks until the session is over. The answering
    // process starts once the connection is accepted, so its start is part of the measured time.
    std::thread answerer([&] {
        int conn = accept(listener, nullptr, nullptr);
        ProcessSpec spec;
        spec.args = {VLMR_VOROZU, "0"};
        spec.directory = b;
        spec.stdioFd = conn;
        spec.quietErrors = true;
        Process p = startProcess(spec);
        // The child has the connection now; a copy left open here would keep the caller from
        // seeing the stream end when the answerer exits.
        close(conn);
        if (p.pid >= 0) waitProcess(p);
    });
    auto start = Steady::now();
    int code = run({VLMR_VOROZU, "callout"}, a);
    double seconds = std::chrono::duration<double>(Steady::now() - start).count();
    // Joined after the clock is read but before the files are counted, so the answerer has
    // finished storing what it received.
    answerer.join();
    close(listener);
    size_t got = countFiles(b + "/spool/inbound") + countFiles(a + "/spool/inbound");
    if (code != 0 || got != 2 * kFiles) {
        std::printf("vorozu: exit %d, %zu of %d files arrived\n", code, got, 2 * kFiles);
        return -1;
    }
    return seconds;
}

// Here reach fills the host field of the node line, and "-" means no host to call. Files placed in
// obox are what this side sends to its peer.
void writeBinkdConfig(const std::string& dir, const std::string& own, const std::string& peer, uint16_t port,
                      const std::string& reach) {
    for (const char* d : {"in", "insecure", "tmp", "outb", "obox"}) fs::create_directories(dir + "/" + d);
    writeAll(dir + "/binkd.cfg",
             fmt::format("sysname \"bench\"\nsysop \"bench\"\nlocation \"loopback\"\n"
                         "nodeinfo TCP,BINKP\naddress {own}@fidonet\n"
                         "domain fidonet {d}/outb 2\niport {port}\ninbound {d}/in\n"
                         "inbound-nonsecure {d}/insecure\ntemp-inbound {d}/tmp\n"
                         "pid-file {d}/binkd.pid\nlog {d}/binkd.log\nloglevel 1\nconlog 0\n"
                         "try 1\ncall-delay 1\nrescan-delay 1\n"
                         "node {peer}@fidonet {reach} {pw} i {d}/obox -\n",
                         fmt::arg("own", own), fmt::arg("d", dir), fmt::arg("port", port), fmt::arg("peer", peer),
                         fmt::arg("reach", reach), fmt::arg("pw", kNodePassword)));
}

double binkdSession(const std::string& root) {
    uint16_t port = freePort();
    std::string s = root + "/server", c = root + "/client";
    writeBinkdConfig(s, "2:5020/2", "2:5020/1", port, "-");
    writeBinkdConfig(c, "2:5020/1", "2:5020/2", freePort(), fmt::format("127.0.0.1:{}", port));
    fillFiles(s + "/obox", "b", 2);
    fillFiles(c + "/obox", "a", 1);
    ProcessSpec spec;
    spec.args = {"binkd", "-s", "-q", s + "/binkd.cfg"};
    spec.quietErrors = true;
    Process server = startProcess(spec);
    if (server.pid < 0) {
        std::puts("binkd: not installed");
        return -1;
    }
    // The pause stays outside the timed part; a call made before the server listens would be
    // refused.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // its listener up
    auto start = Steady::now();
    int code = run({"binkd", "-p", "-q", "-P", "2:5020/2@fidonet", c + "/binkd.cfg"});
    double seconds = std::chrono::duration<double>(Steady::now() - start).count();
    // The server would go on listening after the session, so it is stopped, and waited for before
    // its inbound files are counted.
    kill(server.pid, SIGTERM);
    waitProcess(server);
    size_t got = countFiles(s + "/in") + countFiles(c + "/in");
    if (code != 0 || got != 2 * kFiles) {
        std::printf("binkd: exit %d, %zu of %d files arrived\n", code, got, 2 * kFiles);
        return -1;
    }
    return seconds;
}

}  // namespace

int main() {
    signal(SIGPIPE, SIG_IGN);
    char tmpl[] = "/tmp/vlmr-vorozu-bench-XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    // Taken after mkdtemp, which replaces the Xs in tmpl in place.
    std::string root = tmpl;
    // The sessions run one after the other, so they do not compete for the machine.
    double ours = vorozuSession(root + "/vorozu");
    double theirs = binkdSession(root + "/binkd");
    std::printf("one session, %d files of %zu bytes each way:\n", kFiles, kFileSize);
    // A failed session returned -1 and has printed its reason, so it gets no line here. As an
    // example of the rate, 2000 files in 0.50 s are 4000 files/s.
    if (ours > 0) std::printf("  vorozu <-> vorozu   %7.2f s  %8.0f files/s\n", ours, 2 * kFiles / ours);
    if (theirs > 0) std::printf("  binkd  <-> binkd    %7.2f s  %8.0f files/s\n", theirs, 2 * kFiles / theirs);
    fs::remove_all(root);
    return ours > 0 && theirs > 0 ? 0 : 1;
}
