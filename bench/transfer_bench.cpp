// Transfers through the real board over TCP, beside the same transfers done directly between lrzsz
// programs in the same run: a caller who has not logged in downloads from a directory room (the
// Lobby made one) by Zmodem (the board's vlmrdsz over sz), and by the board's own Ymodem, Xmodem-1K and
// Xmodem; the anchors are sz, sb -k, sx -k and sx talking to the same receivers over a socket pair,
// and (for the built-in protocols) lrzsz's senders run by a second board over the same link.
//
// Every run is timed the same way, from the moment the caller could go: through a board from the key
// that answers "Ready ...?" to the receiver's end, split at the first frame of the transfer into the
// board's ready wait (its pause before a download and the sender's start) and the transfer; directly,
// from the sender's start to its end, split at the sender's first frame into its start and the
// transfer. The speeds compared are those of the transfers from their first frames.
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

// A run's time from the key (or the sender's start) to the end, and from its first frame to the end.
struct Timed {
    double total = -1, transfer = -1;
    double wait() const { return total - transfer; }
};

// One download through the board: the keys of the Read menu, the questions, then the receiver.
Timed throughBoard(const BenchBoard& board, const std::string& keys, const std::vector<std::string>& receiver,
                   const std::string& file, size_t size) {
    int fd = -1;
    for (int i = 0; i < 200 && fd < 0; ++i) {
        fd = connectLoopback(board.port);
        if (fd < 0) usleep(20000);
    }
    TelnetCallerScript script{{{"Lobby> ", keys}, {"File ", file + "\r"}, {"(Y/N)", "n"}, {"transfer? (Y/N)", "y"}}};
    Timed t;
    std::string heard;
    int code = runTelnetCaller(fd, script, receiver, gCallerDir, &heard, &t.transfer, &t.total);
    close(fd);
    std::string got = gCallerDir + "/" + (receiver[0] == "rx" ? receiver.back() : file);
    if (code != 0 || !sameFiles(gFilesDir + "/" + file, got, size)) {
        std::fprintf(stderr, "board transfer failed (exit %d)\n%s\n", code, heard.c_str());
        return {};
    }
    unlink(got.c_str());
    usleep(100000);  // the board hangs up the finished caller's line
    return t;
}

// From the start of the sender alone to its first byte (a Zmodem sender's request, an Xmodem sender's
// wait for the receiver says nothing: for those the start is taken as nil).
double senderStart(const std::vector<std::string>& sender) {
    if (sender[0] != "sz") return 0;
    int pair[2];
    socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair);
    ProcessSpec s;
    s.args = sender;
    s.directory = gFilesDir;
    s.stdioFd = pair[0];
    s.quietErrors = true;
    auto t0 = Steady::now();
    Process ps = startProcess(s);
    close(pair[0]);
    pollfd first{pair[1], POLLIN, 0};
    poll(&first, 1, 20000);
    double seconds = std::chrono::duration<double>(Steady::now() - t0).count();
    close(pair[1]);  // the sender gives up
    kill(ps.pid, SIGTERM);
    waitProcess(ps);
    return seconds;
}

// The same transfer straight between two lrzsz programs on a socket pair. The receiver starts first and
// the clock with its first byte, when the sender is started: so neither the receiver's own pause before
// it asks (rb waits a second) nor its start counts, as neither does through the board, where the
// receiver starts with the key and waits through the board's pause. The sender's start (to its first
// byte) is timed apart, by a run of it alone.
Timed direct(const std::vector<std::string>& sender, const std::vector<std::string>& receiver) {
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
    if (a != 0 || c != 0) return {};
    return {seconds, seconds - senderStart(sender)};
}

// The medians of a case's runs.
Timed medians(const std::vector<Timed>& runs) {
    std::vector<double> total, transfer;
    for (const Timed& t : runs) {
        total.push_back(t.total);
        transfer.push_back(t.transfer);
    }
    return {median(total), median(transfer)};
}

void report(const char* what, size_t size, Timed board, Timed anchor, const char* anchorName, Timed direct,
            const char* goal) {
    double mb = static_cast<double>(size) / (1 << 20);
    std::printf(
        "%-36s board from the key %8.1f ms = ready wait %7.1f + %8.1f ms (%6.1f MiB/s)  %-26s %8.1f ms "
        "(%s %6.1f + %8.1f): board %5.0f %% of its speed",
        what, board.total * 1e3, board.wait() * 1e3, board.transfer * 1e3, mb / board.transfer, anchorName,
        anchor.total * 1e3, direct.total < 0 ? "start" : "ready wait", anchor.wait() * 1e3, anchor.transfer * 1e3,
        100 * anchor.transfer / board.transfer);
    if (direct.total > 0)
        std::printf("  [direct on a socket pair %8.1f ms (start %5.1f + %8.1f): %5.0f %%]", direct.total * 1e3,
                    direct.wait() * 1e3, direct.transfer * 1e3, 100 * direct.transfer / board.transfer);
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
        std::vector<Timed> viaBoard, viaAnchor, straight;
        for (int i = 0; i < c.runs; ++i) {
            viaBoard.push_back(throughBoard(board, c.keys, c.receiver, c.file, c.size));
            if (c.sameLink) viaAnchor.push_back(throughBoard(anchor, ".rzf", c.receiver, c.file, c.size));
            straight.push_back(direct(sender, c.receiver));
        }
        std::string anchorName = std::string(c.sender) + (c.sameLink ? " over the same link" : " direct");
        if (c.sameLink)
            report(c.what, c.size, medians(viaBoard), medians(viaAnchor), anchorName.c_str(), medians(straight),
                   c.goal);
        else
            report(c.what, c.size, medians(viaBoard), medians(straight), anchorName.c_str(), {}, c.goal);
        std::fflush(stdout);
    }
    for (BenchBoard* b : {&board, &anchor}) {
        kill(b->process.pid, SIGTERM);
        waitProcess(b->process);
    }
    // The boards and the files offered (17 MiB of them) go again.
    std::string rm = "rm -rf " + board.dir + " " + anchor.dir + " " + top;
    return std::system(rm.c_str()) == 0 ? 0 : 1;
}
