// A board made by the configuration tool in a fresh directory, its tables loaded, data files open and
// texts read, standing in the Lobby, with a caller on a socket-pair line (CallerBoard): the base for
// tests of storing, reading and entering messages. Header only: the test links the layers it uses.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/datafiles.h"
#include "core/tablefile.h"
#include "msgs/msgring.h"
#include "netdata/nodetable.h"
#include "rooms/roomfile.h"
#include "term/carrier.h"
#include "tests/support/boarddir.h"
#include "tests/support/callerboard.h"
#include "text/textresource.h"
#include "users/userlog.h"

namespace vlmr {

struct MessageBoard : CallerBoard {
    // Small rings and logs unless `settings` say otherwise (lines of vlmrcnfg.sys).
    explicit MessageBoard(const std::string& settings = "") {
        std::string all = "logSlots = 12\nroomSlots = 10\nmessageRingSectors = 80\nmailRingSectors = 80\n" + settings;
        if (makeBoard(all) != 0) ADD_FAILURE() << "vlmrcnfg failed";
        if (Status s = loadTables(b, false); !s.ok()) ADD_FAILURE() << s.message();
        openDataFiles(b);
        loadTexts(b);
        loadRoom(b, LOBBY);
        b.modcfg.idleTimeout = 50;  // a wait for a key that never comes ends the test's call
    }
    ~MessageBoard() { closeDataFiles(b); }

    // The caller answers prompts while `boardSide` runs (keys typed during output would be taken for
    // output keys); everything the board sent.
    std::string talk(const std::vector<PairLine::Step>& steps, const std::function<void()>& boardSide) {
        bool dropped = false;
        std::string out = line.converse(steps, [&] {
            try {
                boardSide();
            } catch (const CarrierLost&) { dropped = true; }  // the board waited for a key not typed
        });
        EXPECT_FALSE(dropped) << "the board waited for more keys after:\n" << out;
        return out;
    }

    // A new account; returns its slot.
    int addUser(const std::string& name, uint16_t flags = 0) {
        UserRecord rec;
        int slot = makeUser(b, rec, name, "").value_or(-1);
        EXPECT_GE(slot, 0) << name;
        if (flags != 0) {
            rec.userFlags |= flags;
            writeUser(b, rec, slot);
        }
        return slot;
    }

    // The caller logs in as the account in `slot` (without the login's greetings).
    void logIn(int slot) {
        readUser(b, b.call.curUser, slot);
        b.call.curUser.screenWidth = 80;
        b.call.curUser.screenHeight = 0;          // no page pauses
        b.call.curUser.userFlags |= USER_EXPERT;  // no hints; and no prompt after each message
        b.call.curUser.userFlags &= static_cast<uint16_t>(~(USER_PROMPTEACH | USER_LASTOLD));
        b.call.loggedIn = true;
    }

    UserRecord user(int slot) {
        UserRecord rec;
        readUser(b, rec, slot);
        return rec;
    }

    RoomRecord room(int slot) {
        RoomRecord rec;
        readRoom(b, slot, rec);
        return rec;
    }

    // Makes a public room in free slot `slot`; returns the slot.
    int addRoom(int slot, const std::string& name, uint16_t flags = 0, uint16_t msgSlots = 64) {
        RoomRecord r;
        r.roomId = newRoomId(b);
        r.name = name;
        r.flags = static_cast<uint16_t>(ROOM_INUSE | ROOM_PUBLIC | flags);
        r.roomAides = {kNoRoomAide, kNoRoomAide, kNoRoomAide};
        r.msgSlots = msgSlots;
        writeRoom(b, slot, r);
        summariseRoom(r, b.roomtab[static_cast<size_t>(slot)]);
        return slot;
    }

    MsgBaseHeader header(MsgBase base) { return baseHeader(b, base); }

    // A node in `slot` of the node file and nettab, as "Add node" makes one; the network is turned on
    // and the table grows to hold the slot, with free slots (zero records) before it.
    void addNode(int slot, const std::string& name, const std::string& id, uint16_t flags = 0) {
        b.netBlock.netFlags |= NET_ON;
        while (b.nettab.size() <= static_cast<size_t>(slot)) {
            b.nettab.emplace_back();
            b.netBlock.nodeCount = static_cast<uint16_t>(b.nettab.size());
            b.nodeBuf = NodeRecord{};
            saveNode(b, static_cast<int>(b.nettab.size() - 1));
        }
        b.nodeBuf = NodeRecord{};
        b.nodeBuf.nodeName = name;
        b.nodeBuf.nodeId = id;
        b.nodeBuf.nodeCounter = 1;
        b.nodeBuf.maxSpeed = 240;
        b.nodeBuf.nodeFlags = static_cast<uint16_t>(NODE_IN_USE | flags);
        saveNode(b, slot);
    }
    // Record `slot` of the node file as it is on disk.
    NodeRecord nodeRecord(int slot) {
        loadNode(b, slot);
        return b.nodeBuf;
    }
};

}  // namespace vlmr
