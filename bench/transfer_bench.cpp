// Transfers through the real board over TCP, beside the same transfers done directly between lrzsz
// programs in the same run: a caller who has not logged in downloads from a directory room (the
// Lobby made one) by Zmodem (the board's vlmrdsz over sz), and by the board's own Ymodem, Xmodem-1K and
// Xmodem; the anchors are sz, sb -k, sx -k and sx talking to the same receivers over a socket pair.
// `transfer_bench WORD` runs only the cases whose name holds WORD.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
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
#include <fstream>
#include <string>
#include <vector>

#include "core/board.h"
#include "core/datafiles.h"
#include "core/tablefile.h"
#include "formats/roomrecord.h"
#include "platform/process.h"
#include "rooms/roomfile.h"
#include "tests/support/telnetcaller.h"

#include "bench/benchnet.h"

using namespace vlmr;

namespace {

using Steady = std::chrono::steady_clock;

// A board process over TCP; the two boards of a run share the directory of files they offer.
struct BenchBoard {
    std::string dir;
    uint16_t port = 0;
    Process process;
};

std::string gFilesDir, gCallerDir;

void writeFile(const std::string& path, size_t size) {
    std::vector<char> v(size);
    uint32_t x = 12345;
    for (auto& c : v) {
        x = x * 1664525u + 1013904223u;
        c = static_cast<char>(x >> 24);
    }
    std::ofstream(path, std::ios::binary).write(v.data(), static_cast<std::streamsize>(v.size()));
}

bool sameFiles(const std::string& a, const std::string& b, size_t size) {
    std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
    std::string x((std::istreambuf_iterator<char>(fa)), {}), y((std::istreambuf_iterator<char>(fb)), {});
    if (y.size() > size) y.resize(size);  // Xmodem's Ctrl-Z filler
    return x == y;
}

// A board whose Lobby is a directory room on gFilesDir that callers without an account may download
// from, with `dszPath` and `zmodemSendFormat` as its outside transfer program and its command text.
BenchBoard makeBoard(const std::string& build, const std::string& dszPath, const std::string& sendFormat) {
    BenchBoard board;
    char tmpl[] = "/tmp/vlmrxfer.XXXXXX";
    board.dir = mkdtemp(tmpl);
    // no time limit: 16 MiB at the modem speed the telnet line reports would take over an hour
    std::ofstream(board.dir + "/vlmrcnfg.sys") << "unloggedMayTransfer = yes\ndefaultTimeLimit = 0\ndszPath = \""
                                               << dszPath << "\"\nzmodemSendFormat = \"" << sendFormat << "\"\n";
    std::string vlmrcnfg = build + "tools/vlmrcnfg/vlmrcnfg";
    if (std::system((vlmrcnfg + " " + board.dir + " >/dev/null 2>&1").c_str()) != 0) std::exit(1);
    board.port = freePort();
    std::ofstream(board.dir + "/vlmrport.sys") << "0 telnet 127.0.0.1:" << board.port << " ring-interval=0.2\n";
    if (chdir(board.dir.c_str()) != 0) std::exit(1);
    Board b;
    if (!loadTables(b, false).ok()) std::exit(1);
    openDataFiles(b);
    RoomRecord r;
    readRoom(b, LOBBY, r);
    r.flags |= ROOM_DIRECTORY | ROOM_DOWNLOAD | ROOM_UNLOGGEDDL | ROOM_VISIBLEDIR;
    r.dirPath = gFilesDir;
    writeRoom(b, LOBBY, r);
    summariseRoom(r, b.roomtab[LOBBY]);
    closeDataFiles(b);
    if (!writeTables(b, false).ok()) std::exit(1);
    ProcessSpec spec;
    spec.args = {build + "app/vellmor"};
    spec.directory = board.dir;
    spec.quietErrors = true;
    spec.stdioFd = open("/dev/null", O_RDWR);  // headless
    board.process = startProcess(spec);
    close(spec.stdioFd);
    return board;
}

// One download through the board: the keys of the Read menu, the questions, then the receiver.
double throughBoard(const BenchBoard& board, const std::string& keys, const std::vector<std::string>& receiver,
                    const std::string& file, size_t size) {
    int fd = -1;
    for (int i = 0; i < 200 && fd < 0; ++i) {
        fd = connectLoopback(board.port);
        if (fd < 0) usleep(20000);
    }
    TelnetCallerScript script{{{"Lobby> ", keys}, {"File ", file + "\r"}, {"(Y/N)", "n"}, {"transfer? (Y/N)", "y"}}};
    double seconds = -1;
    std::string heard;
    int code = runTelnetCaller(fd, script, receiver, gCallerDir, &heard, &seconds);
    close(fd);
    std::string got = gCallerDir + "/" + (receiver[0] == "rx" ? receiver.back() : file);
    if (code != 0 || !sameFiles(gFilesDir + "/" + file, got, size)) {
        std::fprintf(stderr, "board transfer failed (exit %d)\n%s\n", code, heard.c_str());
        return -1;
    }
    unlink(got.c_str());
    usleep(100000);  // the board hangs up the finished caller's line
    return seconds;
}

// The same transfer straight between two lrzsz programs on a socket pair. The receiver starts first and
// the clock with its first byte, when the sender is started: so neither the receiver's own pause before
// it asks (rb waits a second) nor its start counts, as neither does through the board, where the clock
// starts with the board's first block.
double direct(const std::vector<std::string>& sender, const std::vector<std::string>& receiver) {
    int pair[2];
    socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair);
    ProcessSpec s, r;
    s.args = sender;
    s.directory = gFilesDir;
    s.stdioFd = pair[0];
    s.quietErrors = true;
    r.args = receiver;
    r.directory = gCallerDir;
    r.stdioFd = pair[1];
    r.quietErrors = true;
    Process pr = startProcess(r);
    close(pair[1]);
    pollfd asked{pair[0], POLLIN, 0};
    poll(&asked, 1, 20000);
    auto t0 = Steady::now();
    Process ps = startProcess(s);
    close(pair[0]);
    int a = waitProcess(ps), c = waitProcess(pr);
    double seconds = std::chrono::duration<double>(Steady::now() - t0).count();
    if (a != 0 || c != 0) return -1;
    return seconds;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

void report(const char* what, size_t size, double board, double anchor, const char* anchorName, double direct,
            const char* goal) {
    double mb = static_cast<double>(size) / (1 << 20);
    std::printf("%-36s board %8.1f ms (%6.1f MiB/s)  %-26s %8.1f ms: board %5.0f %% of its speed", what, board * 1e3,
                mb / board, anchorName, anchor * 1e3, 100 * anchor / board);
    if (direct > 0) std::printf("  [direct on a socket pair %8.1f ms: %5.0f %%]", direct * 1e3, 100 * direct / board);
    std::printf("  %s\n", goal);
}

// The outside program of the anchor board: runs the lrzsz sender that `anchorSender` holds on the file
// of the command text ("port N @LIST", the list holding the one path and its NUL).
void writeAnchorSender(const std::string& script, const std::string& sender) {
    std::ofstream(script) << "#!/bin/sh\nset -f\nset -- $1\nexec " << sender << " \"$(tr -d '\\000' < \"${3#@}\")\"\n";
    chmod(script.c_str(), 0700);
}

}  // namespace

int main(int argc, char** argv) {
    // transfer_bench [WORD]: only the cases whose name holds WORD (e.g. Zmodem)
    std::string only = argc > 1 ? argv[1] : "";
    signal(SIGPIPE, SIG_IGN);
    std::string build = ownProgramDirectory() + "../";  // from build/bench/
    char tmpl[] = "/tmp/vlmrxferfiles.XXXXXX";
    std::string top = mkdtemp(tmpl);
    gFilesDir = top + "/files";
    gCallerDir = top + "/caller";
    mkdir(gFilesDir.c_str(), 0700);
    mkdir(gCallerDir.c_str(), 0700);
    writeFile(gFilesDir + "/mib.bin", 1 << 20);
    writeFile(gFilesDir + "/mib16.bin", 16 << 20);
    // The board under test, and a second board that runs the lrzsz sender as its outside program: the
    // anchor over the same link (the board's line relay, telnet over TCP, the caller's relay).
    BenchBoard board = makeBoard(build, build + "app/vlmrdsz", "port %d sz %s");
    std::string anchorScript = top + "/anchor-sender";
    BenchBoard anchor = makeBoard(build, anchorScript, "port %d %s");
    std::printf("boards in %s and %s, files in %s\n", board.dir.c_str(), anchor.dir.c_str(), top.c_str());

    const size_t mib = 1 << 20, mib16 = 16 << 20;
    struct Case {
        const char* what;
        const char* keys;
        std::vector<std::string> receiver;
        const char* file;
        size_t size;
        int runs;
        const char* sender;  // the lrzsz anchor, run on the file
        bool sameLink;       // the anchor runs over the same link; otherwise directly on a socket pair
        const char* goal;
    } cases[] = {
        {"Zmodem download 1 MiB", ".rzf", {"rz", "-b", "-y"}, "mib.bin", mib, 7, "sz -b", false, "(goal: <= 40 ms)"},
        {"Zmodem download 16 MiB",
         ".rzf",
         {"rz", "-b", "-y"},
         "mib16.bin",
         mib16,
         5,
         "sz -b",
         false,
         "(goal: >= 95 % of direct lrzsz)"},
        {"built-in Ymodem download 1 MiB",
         ".ryf",
         {"rb", "-y"},
         "mib.bin",
         mib,
         5,
         "sb -k",
         true,
         "(goal: >= 200 % of sb -k)"},
        {"built-in Ymodem download 16 MiB",
         ".ryf",
         {"rb", "-y"},
         "mib16.bin",
         mib16,
         3,
         "sb -k",
         true,
         "(goal: >= 200 % of sb -k)"},
        {"built-in Xmodem-1K download 1 MiB",
         ".rxk",
         {"rx", "-c", "-y", "x.bin"},
         "mib.bin",
         mib,
         5,
         "sx -k",
         true,
         "(goal: >= 200 % of sx -k)"},
        {"built-in Xmodem-1K download 16 MiB",
         ".rxk",
         {"rx", "-c", "-y", "x.bin"},
         "mib16.bin",
         mib16,
         3,
         "sx -k",
         true,
         "(goal: >= 200 % of sx -k)"},
        {"built-in Xmodem download 1 MiB",
         ".rxf",
         {"rx", "-c", "-y", "x.bin"},
         "mib.bin",
         mib,
         3,
         "sx",
         true,
         "(128-byte blocks: reported)"},
    };
    for (const auto& c : cases) {
        if (!only.empty() && std::string(c.what).find(only) == std::string::npos) continue;
        writeAnchorSender(anchorScript, c.sender);
        std::vector<std::string> sender;
        for (size_t at = 0, next; at != std::string::npos; at = next == std::string::npos ? next : next + 1) {
            next = std::string(c.sender).find(' ', at);
            sender.push_back(std::string(c.sender).substr(at, next == std::string::npos ? next : next - at));
        }
        sender.push_back(c.file);
        std::vector<double> viaBoard, viaAnchor, straight;
        for (int i = 0; i < c.runs; ++i) {
            viaBoard.push_back(throughBoard(board, c.keys, c.receiver, c.file, c.size));
            if (c.sameLink) viaAnchor.push_back(throughBoard(anchor, ".rzf", c.receiver, c.file, c.size));
            straight.push_back(direct(sender, c.receiver));
        }
        std::string anchorName = std::string(c.sender) + (c.sameLink ? " over the same link" : " direct");
        if (c.sameLink)
            report(c.what, c.size, median(viaBoard), median(viaAnchor), anchorName.c_str(), median(straight), c.goal);
        else
            report(c.what, c.size, median(viaBoard), median(straight), anchorName.c_str(), -1, c.goal);
        std::fflush(stdout);
    }
    for (BenchBoard* b : {&board, &anchor}) {
        kill(b->process.pid, SIGTERM);
        waitProcess(b->process);
    }
    return 0;
}
