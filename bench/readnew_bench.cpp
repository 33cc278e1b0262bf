// Reading every new message of a full message ring on the real board, the way a caller does it, beside
// the raw send of the ring file, measured in the same run.
//
// The board: `vellmor` of this build in a board directory made by vlmrcnfg, with a full ring of 65,535
// sectors holding 32,000 messages of about 260 bytes, listed 256 to a room in 125 rooms, and an expert
// reader per run for whom every message is new. Each run is a new call over telnet that logs in,
// types ".rg" (Read Global new) and reads what comes as fast as it can until the prompt after the last
// message; the board's console copy of the call is on (VLMR_CONSOLE_COPY=1, to
// /dev/null), as a sysop at a terminal has it. The anchor is a plain server that sends the ring file's
// bytes over loopback TCP to the same reader (large reads, memmem for the text awaited: no telnet
// parse on either side). Goal: the read within 3 times the plain send.
// Run: build/bench/readnew_bench (or `make bench`).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/board.h"
#include "core/datafiles.h"
#include "core/tablefile.h"
#include "formats/msgbaseheader.h"
#include "formats/roomrecord.h"
#include "msgs/msgwrite.h"
#include "platform/file.h"
#include "rooms/roomfile.h"
#include "tests/support/telnetcaller.h"
#include "users/userlog.h"

#include "bench/benchnet.h"

using namespace vlmr;

namespace {

using Steady = std::chrono::steady_clock;

constexpr int kFirstRoom = 3;  // after the Lobby, Mail and Aide
constexpr int kRooms = 125;
constexpr int kPerRoom = 256;
constexpr int kMessages = kRooms * kPerRoom;
constexpr uint16_t kRingSectors = 65535;
constexpr int kRuns = 5;  // each by a reader of his own, for whom every message is new
constexpr const char* kReaderPassword = "reader1234";

std::string readerName(int i) { return "Reader " + std::to_string(i + 1); }

double secondsSince(Steady::time_point t) { return std::chrono::duration<double>(Steady::now() - t).count(); }

// The message ring written in one go, its messages listed round the rooms in turn; the ring file.
std::vector<uint8_t> ringFile(std::vector<std::vector<MsgPointer>>& lists) {
    const size_t perMessage = (size_t{kRingSectors} - 1) * kMsgSectorSize / kMessages;  // bytes each may take
    const std::string filler = "The quick brown fox jumps over the lazy dog, and the dog does not mind at all; ";
    std::vector<uint8_t> ring;
    lists.assign(kRooms, {});
    for (uint32_t number = 1; number <= kMessages; ++number) {
        MessageRecord m;
        m.dateCode = 0x4000;
        m.timeCode = 0x3000;
        m.roomName = "Room " + std::to_string((number - 1) % kRooms);
        m.author = "Reader Bench";
        m.msgText = "Message " + std::to_string(number) + ". " + filler + filler + filler;
        size_t over = encodeMessage(m, number).size() - std::min(perMessage, encodeMessage(m, number).size());
        m.msgText.resize(m.msgText.size() - over);
        std::vector<uint8_t> bytes = encodeMessage(m, number);
        lists[(number - 1) % kRooms].push_back(MsgPointer{number, static_cast<uint16_t>(ring.size() / kMsgSectorSize)});
        ring.insert(ring.end(), bytes.begin(), bytes.end());
    }
    // The next message would go after the last and overwrite the first.
    MsgBaseHeader h;
    h.ringSectors = kRingSectors;
    h.writeSector = static_cast<uint16_t>(ring.size() / kMsgSectorSize);
    h.writeOffset = static_cast<uint16_t>(ring.size() % kMsgSectorSize);
    ring.resize(size_t{kRingSectors} * kMsgSectorSize, 0);
    h.lowestMsgNo = 1;
    h.highestMsgNo = kMessages;
    std::vector<uint8_t> file(kRingStart, 0);
    h.encode(std::span<uint8_t, MsgBaseHeader::kSize>(file.data(), MsgBaseHeader::kSize));
    file.insert(file.end(), ring.begin(), ring.end());
    return file;
}

// A board directory with the full ring and its rooms; the ring file's bytes.
std::vector<uint8_t> makeBoard(const std::string& dir, uint16_t port) {
    std::ofstream(dir + "/vlmrcnfg.sys") << "roomSlots = 128\nmessageRingSectors = " << kRingSectors << "\n";
    if (std::system((std::string(VLMR_VLMRCNFG) + " " + dir + " >/dev/null 2>&1").c_str()) != 0) std::exit(1);
    std::ofstream(dir + "/vlmrport.sys") << "0 telnet 127.0.0.1:" << port << "\n";
    if (chdir(dir.c_str()) != 0) std::exit(1);
    std::vector<std::vector<MsgPointer>> lists;
    std::vector<uint8_t> file = ringFile(lists);
    if (!writeFileAtomically("vlmrmsg.sys", file).ok()) std::exit(1);
    Board b;
    if (!loadTables(b, false).ok()) std::exit(1);
    openDataFiles(b);
    for (int r = 0; r < kRooms; ++r) {
        RoomRecord rec;
        rec.roomId = newRoomId(b);
        rec.name = "Room " + std::to_string(r);
        rec.flags = ROOM_INUSE | ROOM_PUBLIC;
        rec.roomAides = {kNoRoomAide, kNoRoomAide, kNoRoomAide};
        rec.msgSlots = kPerRoom;
        std::copy(lists[static_cast<size_t>(r)].begin(), lists[static_cast<size_t>(r)].end(), rec.msgList.begin());
        writeRoom(b, kFirstRoom + r, rec);
        summariseRoom(rec, b.roomtab[static_cast<size_t>(kFirstRoom + r)]);
    }
    // The readers: expert callers, no prompt after each message, last here a call ago with mark 1 at 0,
    // so that every message is new to them.
    for (int i = 0; i < kRuns; ++i) {
        UserRecord u;
        std::optional<int> slot = makeUser(b, u, readerName(i), kReaderPassword);
        if (!slot) std::exit(1);
        u.userFlags = USER_INUSE | USER_EXPERT | USER_LINEFEEDS;
        u.callCount = 1;  // not a first call: no new-user questions
        u.roomAge.fill(1);
        u.msgMark[1] = 0;
        writeUser(b, u, *slot);
    }
    closeDataFiles(b);
    if (!writeTables(b, false).ok()) std::exit(1);
    return file;
}

}  // namespace

int main() {
    signal(SIGPIPE, SIG_IGN);
    char tmpl[] = "/tmp/vlmrreadnew.XXXXXX";
    std::string dir = mkdtemp(tmpl);
    uint16_t port = freePort(), plainPort = freePort();
    std::vector<uint8_t> file = makeBoard(dir, port);
    pid_t board = spawnQuiet({VLMR_VELLMOR}, dir);
    pid_t plain = startPlainServer("send", plainPort, std::string(file.begin(), file.end()));
    usleep(300000);

    const std::string last = "Message " + std::to_string(kMessages) + ".";
    std::vector<double> boardRuns, plainRuns, boardCpu;
    size_t boardBytes = 0;
    for (int i = 0; i < kRuns; ++i) {
        StreamReader caller(connectLoopback(port));
        caller.send("l");
        bool in = caller.waitFor("name") && (caller.send(readerName(i) + "\r"), caller.waitFor("assword")) &&
                  (caller.send(std::string(kReaderPassword) + "\r"), caller.waitFor("Lobby> "));
        if (!in) {
            std::fprintf(stderr, "%s could not log in\n", readerName(i).c_str());
            return 1;
        }
        size_t before = caller.received();
        double cpu0 = cpuSecondsSoFar(board);
        auto t0 = Steady::now();
        caller.send(".rg");
        if (!caller.waitFor(last) || !caller.waitFor("Lobby> ")) {
            std::fprintf(stderr, "the read did not end (%zu bytes)\n", caller.received() - before);
            return 1;
        }
        boardRuns.push_back(secondsSince(t0));
        boardCpu.push_back(cpuSecondsSoFar(board) - cpu0);
        boardBytes = caller.received() - before;

        StreamReader reader(connectLoopback(plainPort));
        t0 = Steady::now();
        reader.send("x");
        if (!reader.waitForBytes(file.size())) return 1;
        plainRuns.push_back(secondsSince(t0));
    }
    stopProcess(board);
    stopProcess(plain);

    double read = median(boardRuns), send = median(plainRuns);
    std::printf(
        "read Global new, %d messages in %d rooms (a ring of %u sectors): %.3f s, the board's CPU %.3f s "
        "(the caller got %zu bytes)\n",
        kMessages, kRooms, kRingSectors, read, median(boardCpu), boardBytes);
    std::printf("plain TCP send of the ring file (%zu bytes): %.3f s\n", file.size(), send);
    std::printf("ratio to the plain send: x%.1f (goal x3 or less); medians of %d runs\n", read / send, kRuns);
    return std::system(("rm -rf " + dir).c_str()) == 0 ? 0 : 1;
}
