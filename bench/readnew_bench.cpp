// Reading every new message of a full message ring to a caller who reads as fast as he can, against
// sending the ring file's bytes through the same kind of socket, measured in the same run.
//
// The board: 40 rooms of 256 list slots, 10,240 messages of about 190 bytes filling the ring, a
// logged-in expert caller for whom all of them are new. The caller connects over TCP to the telnet
// virtual modem and reads; the board runs "Read Global new" (every room with new messages, each
// message with its header line through the output formatter). The anchor sends the ring file's bytes
// over a plain loopback TCP connection to a reader that drains them. Target: the read within 3 times
// the plain send.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "commands/readmessages.h"
#include "core/board.h"
#include "core/exit.h"
#include "formats/configrecord.h"
#include "formats/msgbaseheader.h"
#include "msgs/msgring.h"
#include "msgs/msgwrite.h"
#include "platform/telnetmodem.h"
#include "rooms/roomfile.h"
#include "term/keywait.h"
#include "term/linewait.h"
#include "term/modem.h"
#include "users/userlog.h"

#include "bench/benchnet.h"
#include "tests/support/telnetcaller.h"

using namespace vlmr;

namespace {

using Steady = std::chrono::steady_clock;

constexpr int kFirstRoom = 3;
constexpr int kRooms = 40;
constexpr int kPerRoom = 256;
constexpr int kReadGlobalNew = 84;

// Reads everything from `fd` until it is closed, or `stop` is set and nothing more comes; bytes read.
size_t drain(int fd, const std::atomic<bool>& stop) {
    size_t total = 0;
    std::vector<char> buf(1 << 16);
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 20) == 0) {
            if (stop) return total;
            continue;
        }
        ssize_t n = recv(fd, buf.data(), buf.size(), 0);
        if (n <= 0) return total;
        total += static_cast<size_t>(n);
    }
}

void configure(Board& b) {
    b.cfg.comPort = 0;
    b.cfg.roomSlots = 50;
    b.cfg.logSlots = 4;
    b.modcfg.ringString = "RING";
    b.modcfg.answerString = "ATA\r";
    b.modcfg.ringsToAnswer = 1;
    b.modcfg.portRate10 = 3840;
    b.modcfg.answerTimeout = 5;
    b.modcfg.resultCodes[0] = {"CONNECT 38400", 3840, 11};
    b.cfg.flags2 = CFG2_SPEEDFROMRESULT;
}

// The message ring written in one go, every message listed in its room. Returns the ring's bytes.
size_t fillBoard(Board& b) {
    if (!createRoomFile(b).ok() || !createUserLog(b).ok()) return 0;
    b.roomFile = openFile(kRoomFile, "r+b", Share::DenyNone);
    b.logFile = openFile(kUserLogFile, "r+b", Share::DenyNone);
    std::vector<uint8_t> ring;
    std::vector<std::vector<MsgPointer>> lists(kRooms);
    const std::string filler = "The quick brown fox jumps over the lazy dog, and the dog does not mind at all; ";
    uint32_t number = 0;
    for (int i = 0; i < kPerRoom; ++i) {
        for (int r = 0; r < kRooms; ++r) {
            MessageRecord m;
            m.dateCode = 0x4000;
            m.timeCode = 0x3000;
            m.roomName = "Room " + std::to_string(r);
            m.author = "Reader Bench";
            m.msgText = "Message " + std::to_string(number + 1) + ". " + filler + filler;
            std::vector<uint8_t> bytes = encodeMessage(m, ++number);
            lists[static_cast<size_t>(r)].push_back(
                MsgPointer{number, static_cast<uint16_t>(ring.size() / kMsgSectorSize)});
            ring.insert(ring.end(), bytes.begin(), bytes.end());
        }
    }
    const auto sectors = static_cast<uint16_t>(ring.size() / kMsgSectorSize + 1);
    ring.resize(static_cast<size_t>(sectors) * kMsgSectorSize, 0);  // full: the tail of the last sector only
    MsgBaseHeader h;
    h.ringSectors = sectors;
    h.writeSector = sectors - 1;
    h.writeOffset = static_cast<uint16_t>((ring.size() - kMsgSectorSize) % kMsgSectorSize);
    h.lowestMsgNo = 1;
    h.highestMsgNo = number;
    std::vector<uint8_t> file(kRingStart, 0);
    h.encode(std::span<uint8_t, MsgBaseHeader::kSize>(file.data(), MsgBaseHeader::kSize));
    file.insert(file.end(), ring.begin(), ring.end());
    if (!writeFileAtomically("vlmrmsg.sys", file).ok() || !createEmptyRing("vlmrmail.sys", kMinRingSectors).ok())
        return 0;
    b.msgFile = openFile("vlmrmsg.sys", "r+b", Share::DenyNone);
    b.mailFile = openFile("vlmrmail.sys", "r+b", Share::DenyNone);
    refreshHeaders(b);

    for (int r = 0; r < kRooms; ++r) {
        RoomRecord rec;
        rec.roomId = newRoomId(b);
        rec.name = "Room " + std::to_string(r);
        rec.flags = ROOM_INUSE | ROOM_PUBLIC;
        rec.roomAides = {kNoRoomAide, kNoRoomAide, kNoRoomAide};
        rec.msgSlots = kPerRoom;
        for (int i = 0; i < kPerRoom; ++i)
            rec.msgList[static_cast<size_t>(i)] = lists[static_cast<size_t>(r)][static_cast<size_t>(i)];
        writeRoom(b, kFirstRoom + r, rec);
        summariseRoom(rec, b.roomtab[static_cast<size_t>(kFirstRoom + r)]);
    }
    return file.size();
}

void logInReader(Board& b) {
    UserRecord& u = b.call.curUser;
    u = UserRecord{};
    u.userName = "Reader";
    u.userFlags = USER_INUSE | USER_EXPERT;
    u.screenWidth = 80;
    u.screenHeight = 0;
    for (size_t r = 0; r < b.roomtab.size(); ++r) {
        u.roomAccess[r] = b.roomtab[r].roomId;
        u.roomAge[r] = 1;  // last here a call ago, with mark 1 at 0: every message is new
    }
    u.msgMark[0] = baseHeader(b, MsgBase::Msg).highestMsgNo;  // as a login sets it: read up to now on leaving
    b.call.loggedIn = true;
    b.call.curLogSlot = 0;
    loadRoom(b, LOBBY);
}

int run();

}  // namespace

int main() {
    try {
        return run();
    } catch (const CrashRequest& c) {
        std::fprintf(stderr, "the board crashed with code %04X\n", c.code);
        return 1;
    }
}

namespace {

int run() {
    char dir[] = "/tmp/vlmrbench.XXXXXX";
    if (!mkdtemp(dir) || chdir(dir) != 0) {
        std::perror("scratch directory");
        return 1;
    }
    TelnetModemOptions o;
    o.port = 0;
    TelnetModem modem(o);
    modem.listen();
    Board b;
    configure(b);
    const size_t ringFileBytes = fillBoard(b);
    if (ringFileBytes == 0) {
        std::fprintf(stderr, "could not make the board\n");
        return 1;
    }
    b.line = &modem;
    resetModem(b);
    int caller = connectLoopback(modem.boundPort());
    for (int i = 0; i < 1000 && !b.call.online; ++i) waitForKey(b);
    logInReader(b);

    std::atomic<bool> stop{false};
    size_t readBytes = 0;
    std::thread reader([&] { readBytes = drain(caller, stop); });
    auto t0 = Steady::now();
    messageReadCommand(b, kReadGlobalNew);
    while (!modem.status().transmitterEmpty) waitDevices(b, 10, false);  // the last of it on the wire
    double boardSeconds = std::chrono::duration<double>(Steady::now() - t0).count();

    // Second anchor: the ring file's bytes to the same caller through the line, in blocks.
    std::vector<uint8_t> bytes(ringFileBytes);
    {
        File f = openFile("vlmrmsg.sys", "rb", Share::None);
        f.readExact(bytes);
    }
    auto l0 = Steady::now();
    for (size_t at = 0; at < bytes.size();) {
        size_t n =
            modem.writeBlock(std::span<const uint8_t>(bytes).subspan(at, std::min<size_t>(4096, bytes.size() - at)));
        if (n == 0) waitDevices(b, 10, false);
        at += n;
    }
    while (!modem.status().transmitterEmpty) waitDevices(b, 10, false);
    double lineSeconds = std::chrono::duration<double>(Steady::now() - l0).count();
    stop = true;
    reader.join();
    close(caller);

    // The anchor: the ring file's bytes through a plain loopback TCP connection.
    int lfd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(lfd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    socklen_t len = sizeof sa;
    getsockname(lfd, reinterpret_cast<sockaddr*>(&sa), &len);
    listen(lfd, 1);
    int plainReader = connectLoopback(ntohs(sa.sin_port));
    int sender = accept(lfd, nullptr, nullptr);
    int one = 1;
    setsockopt(sender, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    std::atomic<bool> never{false};
    size_t plainBytes = 0;
    std::thread plain([&] { plainBytes = drain(plainReader, never); });
    auto p0 = Steady::now();
    for (size_t at = 0; at < bytes.size();) {
        ssize_t n = send(sender, bytes.data() + at, std::min<size_t>(4096, bytes.size() - at), 0);
        if (n <= 0) break;
        at += static_cast<size_t>(n);
    }
    close(sender);
    plain.join();
    double plainSeconds = std::chrono::duration<double>(Steady::now() - p0).count();
    close(plainReader);
    close(lfd);

    const int messages = kRooms * kPerRoom;
    std::printf("read Global new, %d messages in %d rooms: %.3f s (the caller got %zu bytes in all)\n", messages,
                kRooms, boardSeconds, readBytes);
    std::printf("plain TCP send of the ring file (%zu bytes): %.3f s\n", ringFileBytes, plainSeconds);
    std::printf("the ring file through the telnet line in blocks: %.3f s\n", lineSeconds);
    std::printf("ratio to the plain send: %.1f (target 3 or less); to the line's block send: %.1f\n",
                boardSeconds / plainSeconds, boardSeconds / lineSeconds);
    std::string cleanup = std::string("rm -rf ") + dir;
    return std::system(cleanup.c_str()) == 0 ? 0 : 1;
}

}  // namespace
