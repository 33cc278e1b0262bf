// ftndriver, run in a board directory that is down (tests only):
//   ftndriver setup      a node "Hub" (HUB001, FTN 2:5020/1) sharing a new network room "Echoes" as area
//                        TESTAREA, and the account "Bob Baker" with the password "bobpass1"
//   ftndriver toss DIR   tossInbound of DIR, this board being 2:5020/2
//   ftndriver pack DIR   packForNode of the Hub into DIR
//   ftndriver post       Bob posts a network message in Echoes and mails "Carl Crash" at the Hub
//   ftndriver list       every message of Echoes and of Bob's mailbox, one a line: "room|author|text"
//   ftndriver packets DIR  every message of the packets in DIR: "area|from|to|subject|MSGID"
// The tables are read at the start (the table file removed) and written at the end.
#include <dirent.h>
#include <fmt/format.h>

#include <cstdio>
#include <string>

#include "core/board.h"
#include "core/datafiles.h"
#include "core/tablefile.h"
#include "msgs/msglist.h"
#include "msgs/msgread.h"
#include "net/ftnpack.h"
#include "net/ftnpacket.h"
#include "net/ftntext.h"
#include "net/ftntoss.h"
#include "netdata/nodetable.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "platform/filegroup.h"
#include "posting/commit.h"
#include "rooms/roomfile.h"
#include "users/userlog.h"

using namespace vlmr;

namespace {

constexpr int kHub = 0;

// A node's link of the network program's settings: its node ID and FTN address, reached by binkp.
NetLink linkTo(const std::string& nodeId, const char* address) {
    NetLink l;
    l.nodeId = nodeId;
    l.address = *parseFtnAddress(address);
    return l;
}

NetLinks links() {
    NetLinks l;
    l.own = *parseFtnAddress("2:5020/2");
    l.links.push_back(linkTo("HUB001", "2:5020/1"));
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

Status post(Board& b) {
    const std::optional<int> echoes = findRoom(b, "Echoes");
    if (!echoes) return Status::error("no room Echoes");
    for (int room : {*echoes, MAIL}) {
        loadRoom(b, room);
        b.call.curMsg = MessageRecord{};
        b.call.curMsg.author = "Bob Baker";
        b.call.curMsg.msgText = room == MAIL ? "Dear Carl\nA mail for you.\n" : "Hello all\nA word for the hub.\n";
        b.call.curMsg.netDest = room == MAIL ? "Hub" : kAllSharingNodes;
        b.call.curMsg.recipient = room == MAIL ? "Carl Crash" : "";
        MailAddressee nobody;
        if (!storeMessage(b, nobody)) return Status::error("the message did not fit");
    }
    return {};
}

int packets(const std::string& dir) {
    std::vector<std::string> lines;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name.size() < 4 || name.substr(name.size() - 4) != ".pkt") continue;
            std::vector<uint8_t> bytes;
            if (File f = openFile(makePath(dir, name), "rb", Share::None)) {
                bytes.resize(static_cast<size_t>(f.size()));
                if (!f.readExact(bytes)) bytes.clear();
            }
            Packet p;
            if (Status s = decodePacket(bytes, p); !s.ok()) return fail(name + ": " + s.message());
            for (const PackedMessage& m : p.messages) {
                const FtnText t = splitFtnText(m.text);
                lines.push_back(fmt::format("{}|{}|{}|{}|{}", t.area, m.fromName, m.toName, m.subject,
                                            t.kludge("MSGID").value_or("")));
            }
        }
        closedir(d);
    }
    for (const std::string& l : lines) fmt::print("{}\n", l);
    return 0;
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
    if (what == "packets" && argc == 3) return packets(argv[2]);
    if (Status s = finishFileGroup(); !s.ok()) return fail(s.message());
    SystemClock clock;
    Board b{clock};
    // As the board does: the table file is gone while the tables are held, so that a run killed
    // part-way leaves none, and vlmrcnfg rebuilds it from the data files.
    if (Status s = loadTables(b, what != "list"); !s.ok()) return fail(s.message());
    openDataFiles(b);
    Status done;
    if (what == "setup")
        done = setUp(b);
    else if (what == "toss" && argc == 3)
        done = tossInbound(b, links(), argv[2]);
    else if (what == "pack" && argc == 3)
        done = packForNode(b, links(), kHub, argv[2]);
    else if (what == "post")
        done = post(b);
    else if (what == "list")
        list(b);
    else
        done = Status::error("usage: ftndriver setup | post | toss DIR | pack DIR | list | packets DIR");
    closeDataFiles(b);
    if (what != "list")
        if (Status s = writeTables(b, false); !s.ok() && done.ok()) done = s;
    return done.ok() ? 0 : fail(done.message());
}
