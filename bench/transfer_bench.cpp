// Transfers through the real board over TCP, beside the same transfers done directly between lrzsz
// programs in the same run: a caller who has not logged in downloads from a directory room (the
// Lobby made one) by Zmodem (the board's vlmrdsz over sz), and by the board's own Ymodem and Xmodem;
// the anchors are rz and sz, rb and sb -k, rx and sx -k talking over a socket pair.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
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
#include "platform/telnetcaller.h"
#include "rooms/roomfile.h"

#include "bench/benchnet.h"

namespace {

using Steady = std::chrono::steady_clock;

std::string gBoardDir;
uint16_t gPort = 0;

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

// A board whose Lobby is a directory room that callers without an account may download from.
void makeBoard(const std::string& vlmrcnfg, const std::string& vlmrdsz) {
    char tmpl[] = "/tmp/vlmrxfer.XXXXXX";
    gBoardDir = mkdtemp(tmpl);
    std::ofstream(gBoardDir + "/vlmrcnfg.sys") << "unloggedMayTransfer = yes\ndszPath = \"" << vlmrdsz << "\"\n";
    if (std::system((vlmrcnfg + " " + gBoardDir + " >/dev/null 2>&1").c_str()) != 0) std::exit(1);
    gPort = freePort();
    std::ofstream(gBoardDir + "/vlmrport.sys") << "0 telnet 127.0.0.1:" << gPort << " ring-interval=0.2\n";
    mkdir((gBoardDir + "/files").c_str(), 0700);
    mkdir((gBoardDir + "/caller").c_str(), 0700);
    if (chdir(gBoardDir.c_str()) != 0) std::exit(1);
    Board b;
    if (!loadTables(b, false).ok()) std::exit(1);
    openDataFiles(b);
    RoomRecord r;
    readRoom(b, LOBBY, r);
    r.flags |= ROOM_DIRECTORY | ROOM_DOWNLOAD | ROOM_UNLOGGEDDL | ROOM_VISIBLEDIR;
    r.dirPath = gBoardDir + "/files";
    writeRoom(b, LOBBY, r);
    summariseRoom(r, b.roomtab[LOBBY]);
    closeDataFiles(b);
    if (!writeTables(b, false).ok()) std::exit(1);
}

// One download through the board: the keys of the Read menu, the questions, then the receiver.
double throughBoard(const std::string& keys, const std::vector<std::string>& receiver, const std::string& file,
                    size_t size) {
    int fd = -1;
    for (int i = 0; i < 200 && fd < 0; ++i) {
        fd = connectLoopback(gPort);
        if (fd < 0) usleep(20000);
    }
    TelnetCallerScript script{{{"Lobby> ", keys}, {"File ", file + "\r"}, {"(Y/N)", "n"}, {"transfer? (Y/N)", "y"}}};
    double seconds = -1;
    std::string heard;
    int code = runTelnetCaller(fd, script, receiver, gBoardDir + "/caller", &heard, &seconds);
    close(fd);
    std::string got = gBoardDir + "/caller/" + (receiver[0] == "rx" ? receiver.back() : file);
    if (code != 0 || !sameFiles(gBoardDir + "/files/" + file, got, size)) {
        std::fprintf(stderr, "board transfer failed (exit %d)\n%s\n", code, heard.c_str());
        return -1;
    }
    unlink(got.c_str());
    usleep(100000);  // the board hangs up the finished caller's line
    return seconds;
}

// The same transfer straight between two lrzsz programs on a socket pair.
double direct(const std::vector<std::string>& sender, const std::vector<std::string>& receiver) {
    int pair[2];
    socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair);
    auto t0 = Steady::now();
    ProcessSpec s, r;
    s.args = sender;
    s.directory = gBoardDir + "/files";
    s.stdioFd = pair[0];
    s.quietErrors = true;
    r.args = receiver;
    r.directory = gBoardDir + "/caller";
    r.stdioFd = pair[1];
    r.quietErrors = true;
    Process ps = startProcess(s), pr = startProcess(r);
    close(pair[0]);
    close(pair[1]);
    int a = waitProcess(ps), c = waitProcess(pr);
    double seconds = std::chrono::duration<double>(Steady::now() - t0).count();
    if (a != 0 || c != 0) return -1;
    return seconds;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

void report(const char* what, size_t size, double board, double anchor, const char* anchorName, const char* goal) {
    double mb = static_cast<double>(size) / (1 << 20);
    std::printf("%-34s board %8.1f ms (%6.1f MiB/s)   %-18s %8.1f ms (%6.1f MiB/s)   board/direct speed %5.1f %%  %s\n",
                what, board * 1e3, mb / board, anchorName, anchor * 1e3, mb / anchor, 100 * anchor / board, goal);
}

}  // namespace

int main(int argc, char** argv) {
    // transfer_bench [WORD]: only the cases whose name holds WORD (e.g. Zmodem)
    std::string only = argc > 1 ? argv[1] : "";
    signal(SIGPIPE, SIG_IGN);
    std::string self = ownProgramDirectory();  // build/bench/
    std::string build = self + "../";
    makeBoard(build + "tools/vlmrcnfg/vlmrcnfg", build + "app/vlmrdsz");
    writeFile(gBoardDir + "/files/mib.bin", 1 << 20);
    ProcessSpec boardSpec;
    boardSpec.args = {build + "app/vellmor"};
    boardSpec.directory = gBoardDir;
    boardSpec.quietErrors = true;
    int devnull = open("/dev/null", O_RDWR);
    boardSpec.stdioFd = devnull;  // headless
    Process board = startProcess(boardSpec);
    std::printf("board in %s, telnet port %u\n", gBoardDir.c_str(), gPort);

    const int runs = 5;
    struct Case {
        const char* what;
        const char* keys;
        std::vector<std::string> receiver;
        const char* file;
        size_t size;
        std::vector<std::string> sender;
        std::vector<std::string> anchorReceiver;
        const char* anchorName;
        const char* goal;
    } cases[] = {
        {"Zmodem download 1 MiB",
         ".rzf",
         {"rz", "-b", "-y"},
         "mib.bin",
         1 << 20,
         {"sz", "-b", "mib.bin"},
         {"rz", "-b", "-y"},
         "direct sz/rz",
         "(goal: >= 95 % of direct, <= 40 ms)"},
        {"built-in Ymodem download 1 MiB",
         ".ryf",
         {"rb", "-y"},
         "mib.bin",
         1 << 20,
         {"sb", "-k", "mib.bin"},
         {"rb", "-y"},
         "direct sb -k/rb",
         "(goal: 2x sb -k)"},
        {"built-in Xmodem download 1 MiB",
         ".rxf",
         {"rx", "-c", "-y", "x.bin"},
         "mib.bin",
         1 << 20,
         {"sx", "-k", "mib.bin"},
         {"rx", "-c", "-y", "x.bin"},
         "direct sx -k/rx",
         "(128-byte blocks against 1K)"},
    };
    for (const auto& c : cases) {
        if (!only.empty() && std::string(c.what).find(only) == std::string::npos) continue;
        std::vector<double> viaBoard, straight;
        for (int i = 0; i < runs; ++i) {
            viaBoard.push_back(throughBoard(c.keys, c.receiver, c.file, c.size));
            straight.push_back(direct(c.sender, c.anchorReceiver));
        }
        report(c.what, c.size, median(viaBoard), median(straight), c.anchorName, c.goal);
        std::fflush(stdout);
    }
    kill(board.pid, SIGTERM);
    waitProcess(board);
    return 0;
}
