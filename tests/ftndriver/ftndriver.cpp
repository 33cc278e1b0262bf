// ftndriver, run in a board directory that is down (tests only):
//   ftndriver setup      a node "Hub" (HUB001, FTN 2:5020/1) sharing a new network room "Echoes" as area
//                        TESTAREA, and the account "Bob Baker" with the password "bobpass1"
//   ftndriver toss DIR   tossInbound of DIR, this board being 2:5020/2
//   ftndriver pack DIR   packForNode of the Hub into DIR
//   ftndriver list       every message of Echoes and of Bob's mailbox, one a line: "room|author|text"
// The tables are read at the start and written at the end, as the network program does.
#include <fmt/format.h>

#include <cstdio>
#include <string>

#include "core/board.h"
#include "core/datafiles.h"
#include "core/tablefile.h"
#include "msgs/msglist.h"
#include "msgs/msgread.h"
#include "net/ftnpack.h"
#include "net/ftntoss.h"
#include "netdata/nodetable.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "platform/filegroup.h"
#include "rooms/roomfile.h"
#include "users/userlog.h"

using namespace vlmr;

namespace {

constexpr int kHub = 0;

NetLinks links() {
    NetLinks l;
    l.own = *parseFtnAddress("2:5020/2");
    l.links.push_back(NetLink{"HUB001", *parseFtnAddress("2:5020/1"), LinkVia::Binkp, "", 24554});
    l.areas.push_back(AreaLink{"TESTAREA", "Echoes"});
    return l;
}

int fail(const std::string& why) {
    fmt::print(stderr, "ftndriver: {}\n", why);
    return 1;
}

Status setUp(Board& b) {
    b.netBlock.netFlags |= NET_ON;
    b.nettab.resize(1);
    b.netBlock.nodeCount = 1;
    b.nodeBuf = NodeRecord{};
    b.nodeBuf.nodeName = "Hub";
    b.nodeBuf.nodeId = "HUB001";
    b.nodeBuf.nodeCounter = 1;
    b.nodeBuf.nodeFlags = NODE_IN_USE;
    int slot = -1;
    for (size_t i = 2; i < b.roomtab.size() && slot < 0; ++i)
        if (!(b.roomtab[i].flags & ROOM_INUSE)) slot = static_cast<int>(i);
    if (slot < 0) return Status::error("no free room slot");
    RoomRecord r;
    r.roomId = newRoomId(b);
    r.name = "Echoes";
    r.flags = static_cast<uint16_t>(ROOM_INUSE | ROOM_PUBLIC | ROOM_NETWORK);
    r.roomAides = {kNoRoomAide, kNoRoomAide, kNoRoomAide};
    r.msgSlots = 64;
    writeRoom(b, slot, r);
    summariseRoom(r, b.roomtab[static_cast<size_t>(slot)]);
    b.nodeBuf.sharedRooms[0] = SharedRoomItem{0, r.roomId, static_cast<uint16_t>(slot), 0};
    saveNode(b, kHub);
    UserRecord bob;
    if (!makeUser(b, bob, "Bob Baker", "bobpass1")) return Status::error("cannot make Bob Baker");
    return {};
}

void list(Board& b) {
    const std::optional<int> echoes = findRoom(b, "Echoes");
    auto show = [&b](const char* where, MsgBase base, MsgPointer p) {
        if (p.msgNo == 0 || findMessage(b, base, p.sector, p.msgNo) != p.msgNo) return;
        std::string text = b.call.curMsg.msgText;
        for (char& c : text)
            if (c == '\n') c = '/';
        fmt::print("{}|{}|{}\n", where, b.call.curMsg.author, text);
    };
    if (echoes) {
        RoomRecord r;
        readRoom(b, *echoes, r);
        for (size_t i = 0; i < listSlots(r); ++i) show("room", MsgBase::Msg, r.msgList[i]);
    }
    std::string name = "Bob Baker";
    UserRecord bob;
    if (std::optional<int> slot = findUser(b, true, name, bob).slot)
        for (size_t i = 0; i < kMailboxSlots; ++i) show("mail", MsgBase::Mail, mailboxEntry(bob, i));
}

}  // namespace

int main(int argc, char** argv) {
    restrictNewFiles();
    const std::string what = argc > 1 ? argv[1] : "";
    if (Status s = finishFileGroup(); !s.ok()) return fail(s.message());
    SystemClock clock;
    Board b{clock};
    if (Status s = loadTables(b, false); !s.ok()) return fail(s.message());
    openDataFiles(b);
    Status done;
    if (what == "setup")
        done = setUp(b);
    else if (what == "toss" && argc == 3)
        done = tossInbound(b, links(), argv[2]);
    else if (what == "pack" && argc == 3)
        done = packForNode(b, links(), kHub, argv[2]);
    else if (what == "list")
        list(b);
    else
        done = Status::error("usage: ftndriver setup | toss DIR | pack DIR | list");
    closeDataFiles(b);
    if (what != "list")
        if (Status s = writeTables(b, false); !s.ok() && done.ok()) done = s;
    return done.ok() ? 0 : fail(done.message());
}
