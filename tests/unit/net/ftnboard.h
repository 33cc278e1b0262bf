// A board with the network on, one node ("Hub", 2:5020/1) that shares the network room "Echoes" as
// area TESTAREA, this board at 2:5020/2, a sysop and a caller's account: the base of the tests of
// packing and tossing. The messages of a room or mailbox are read back with the board's own readers.
#pragma once

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "msgs/msglist.h"
#include "msgs/msgread.h"
#include "msgs/msgring.h"
#include "msgs/showmessage.h"
#include "posting/commit.h"
#include "netdata/netlinks.h"
#include "tests/unit/net/netboard.h"

namespace vlmr {

// A node's link of the network program's settings: its node ID and FTN address, reached by binkp.
inline NetLink linkTo(const std::string& nodeId, const char* address) {
    NetLink l;
    l.nodeId = nodeId;
    l.address = *parseFtnAddress(address);
    return l;
}

struct FtnBoard : NetBoard {
    static constexpr int kEchoes = 2;
    static constexpr int kHub = 0;
    NetLinks links;
    int sysop = -1;
    int bob = -1;

    FtnBoard() {
        addNode(kHub, "Hub", "HUB001");
        addRoom(kEchoes, "Echoes", ROOM_NETWORK);
        loadNode(b, kHub);
        b.nodeBuf.sharedRooms[0] = SharedRoomItem{0, b.roomtab[kEchoes].roomId, kEchoes, 0};
        saveNode(b, kHub);
        links.own = *parseFtnAddress("2:5020/2");
        links.links.push_back(linkTo("HUB001", "2:5020/1"));
        links.areas.push_back(AreaLink{"TESTAREA", "Echoes"});
        b.cfg.systemName = "Vellmor Test";
        sysop = addUser("Ann Admin", USER_SYSOP | USER_AIDE);
        b.cfg.sysopName = "Ann Admin";
        bob = addUser("Bob Baker");
        mkdir("inbound", 0700);
    }

    std::vector<MessageRecord> read(MsgBase base, const std::vector<MsgPointer>& list) {
        std::vector<MessageRecord> out;
        for (MsgPointer p : list) {
            if (p.msgNo == 0) continue;
            EXPECT_EQ(findMessage(b, base, p.sector, p.msgNo), p.msgNo);
            out.push_back(b.call.curMsg);
        }
        return out;
    }
    std::vector<MessageRecord> roomMessages(int slot) {
        RoomRecord r = room(slot);
        return read(MsgBase::Msg, std::vector<MsgPointer>(r.msgList.begin(), r.msgList.begin() + listSlots(r)));
    }
    std::vector<MessageRecord> mailOf(int slot) {
        UserRecord u = user(slot);
        std::vector<MsgPointer> list;
        for (size_t i = 0; i < kMailboxSlots; ++i) list.push_back(mailboxEntry(u, i));
        return read(MsgBase::Mail, list);
    }
    // The message as a caller in `roomSlot` sees it on the line.
    std::string shown(int roomSlot, MsgPointer p) {
        loadRoom(b, roomSlot);
        return line.receivedDuring([&] { showMessage(b, p.sector, p.msgNo); });
    }

    // A message posted by `author` in the room `slot`, as the network room's "Net message" makes it
    // (netDest "&&") or as a local one; false when it could not be stored.
    bool post(int slot, const std::string& author, const std::string& text, const std::string& netDest,
              const std::string& recipient = "") {
        loadRoom(b, slot);
        b.call.curMsg = MessageRecord{};
        b.call.curMsg.author = author;
        b.call.curMsg.msgText = text;
        b.call.curMsg.netDest = netDest;
        b.call.curMsg.recipient = recipient;
        MailAddressee nobody;
        return storeMessage(b, nobody);
    }

    static void put(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string get(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

}  // namespace vlmr
