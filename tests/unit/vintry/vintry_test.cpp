// The shared-room table viewer, run as the real program in a hand-made board directory: a table file
// with its rooms and node table, the node file, and vlmrvtx.sys written byte by byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/board.h"
#include "core/dates.h"
#include "core/tablefile.h"
#include "formats/roomrecord.h"
#include "msgs/msgring.h"
#include "netdata/nodetable.h"
#include "platform/runlock.h"
#include "tests/support/boarddir.h"
#include "tests/support/tempdir.h"

namespace vlmr {

namespace {

namespace fs = std::filesystem;

// Both operands of + cannot be plain pointers, so the tests wrap the banner in std::string
// wherever a literal follows it directly.
constexpr const char* kBanner = "Vintry Version 1.02(0)\n";

// The code starts at -1 and is replaced by what runProgram returns, so an expected 0, 1 or 2 must
// come from a real run.
struct ViewerRun {
    std::string out;
    int code = -1;
};

ViewerRun vintry(const std::string& args = "") {
    ViewerRun r;
    r.code = runProgram(builtProgram("tools/vintry/vintry"), args, "", r.out);
    return r;
}

// Maps each regular file's path to its bytes, so comparing two snapshots shows a file added,
// removed or altered, whatever order the directory is read in. Subdirectories are not entered.
std::map<std::string, std::vector<uint8_t>> snapshot() {
    std::map<std::string, std::vector<uint8_t>> files;
    for (const auto& e : fs::directory_iterator("."))
        if (e.is_regular_file()) files[e.path().string()] = readBytes(e.path().string());
    return files;
}

// One 30-byte record of vlmrvtx.sys.
std::vector<uint8_t> sharedRoom(const std::string& nodeId, uint16_t roomId, uint16_t date, uint16_t time,
                                uint32_t msgNo) {
    // Starting from zeros pads a short node ID with NUL bytes up to the room ID at offset 20. The
    // copy has no bound of its own, so an ID must fit in 20 bytes; those used here have 10 or 11.
    std::vector<uint8_t> r(30, 0);
    std::copy(nodeId.begin(), nodeId.end(), r.begin());
    r[20] = static_cast<uint8_t>(roomId), r[21] = static_cast<uint8_t>(roomId >> 8);
    r[22] = static_cast<uint8_t>(date), r[23] = static_cast<uint8_t>(date >> 8);
    r[24] = static_cast<uint8_t>(time), r[25] = static_cast<uint8_t>(time >> 8);
    // Numbers are stored low byte first: 4000000000 is 0xEE6B2800 and becomes 00 28 6B EE.
    for (int i = 0; i < 4; ++i) r[26 + i] = static_cast<uint8_t>(msgNo >> (8 * i));
    return r;
}

struct VintryTest : ::testing::Test {
    TempDir dir;
    // The year is counted from 1900, so 126 prints as 26 in the expected lines.
    const uint16_t day = packDate(126, 12, 24);
    const uint16_t lateEvening = packTime(23, 59, 0);

    // Rooms Chat (id 5) and Tech (id 7), and a free slot that once had id 9; nodes Nearby and Farside.
    void SetUp() override {
        // This board is local to SetUp. The viewer is a separate process, so it sees just what is
        // written to the files here.
        Board b;
        b.cfg.logSlots = 1;
        b.logtab.resize(1);
        b.usernames.resize(1);
        b.cfg.roomSlots = 4;
        b.roomtab.resize(4);
        auto room = [&](int slot, uint16_t id, const char* name, uint16_t flags) {
            b.roomtab[slot].roomId = id;
            b.roomtab[slot].name = name;
            b.roomtab[slot].flags = flags;
        };
        room(0, 1, "Lobby", ROOM_INUSE);
        room(1, 5, "Chat", ROOM_INUSE);
        room(2, 7, "Tech", ROOM_INUSE);
        room(3, 9, "Gone", 0);  // the room was deleted: its slot is free
        // The network has to be on before writeTables, because a table file written with it off
        // holds no node table.
        b.netBlock.netFlags = NET_ON;
        // The node file is opened before the nodes are saved and closed again before another
        // process has to read it.
        b.netFile = openFile(kNodeFile, "w+b", Share::None);
        addNode(b, "Nearby", "VL 000 0001");
        addNode(b, "Farside", "VL 000 0002");
        b.netFile.close();
        // A failed ASSERT in SetUp makes gtest skip the test body, so no test runs against half a
        // board.
        ASSERT_TRUE(writeTables(b, false).ok());
        ASSERT_TRUE(createEmptyRing("vlmrmsg.sys", 80).ok());
        ASSERT_TRUE(createEmptyRing("vlmrmail.sys", 80).ok());
    }

    // Fills the board's one node buffer and saves it to a free slot. The buffer is reset first so
    // that nothing from the previous node carries over.
    static void addNode(Board& b, const char* name, const char* id) {
        b.nodeBuf = NodeRecord{};
        b.nodeBuf.nodeName = name;
        b.nodeBuf.nodeId = id;
        b.nodeBuf.nodeFlags = NODE_IN_USE;
        saveNode(b, takeFreeNodeSlot(b));
    }

    // Writes the records back to back; extraBytes appends that many filler bytes, which makes a
    // file ending in part of a record.
    void writeSharedRooms(const std::vector<std::vector<uint8_t>>& records, size_t extraBytes = 0) {
        std::vector<uint8_t> bytes;
        for (const auto& r : records) bytes.insert(bytes.end(), r.begin(), r.end());
        bytes.insert(bytes.end(), extraBytes, 0x41);
        writeBytes("vlmrvtx.sys", bytes);
    }
};

TEST_F(VintryTest, ListsByRoomOrBySystemWithNamesFromTheTables) {
    // The records are in neither of the two expected orders, so a viewer that printed them in file
    // order would fail both checks.
    writeSharedRooms({
        sharedRoom("VL 000 0002", 7, day, lateEvening, 4000000000u),
        sharedRoom("VL 999 0009", 5, 0, 0, 3),  // a node no longer in the node table
        std::vector<uint8_t>(30, 0),            // unused: skipped
        sharedRoom("vl 000 0001", 5, day, packTime(9, 5, 42), 17),
        sharedRoom("VL 000 0002", 0x1A, day, lateEvening, 8),  // a room that is gone
        sharedRoom("VL000-0001", 7, day, lateEvening, 12),     // the node's ID as the network wrote it
    });
    // The hour is padded with a space and the minute with a zero, and the 42 seconds of the record
    // are dropped.
    const std::string chatNearby = "ID:Nearby               Chat                 24-Dec-26  9:05 # 17\n";
    const std::string chatGone = "ID:VL 999 0009          Chat                 ?\?-?\?\?-?\?  0:00 # 3\n";  // no date
    // 4000000000 is above 2147483647, so a message number handled as signed 32-bit would print as
    // negative.
    const std::string techFarside = "ID:Farside              Tech                 24-Dec-26 23:59 # 4000000000\n";
    // The record's "VL000-0001" must find the node saved as "VL 000 0001", so the name lookup
    // disregards spaces and hyphens, though the sort below does not.
    const std::string techNearby = "ID:Nearby               Tech                 24-Dec-26 23:59 # 12\n";
    // Room 0x1A is in no slot, so its record gives this line in place of a node, room and date,
    // with the number in lower-case hex.
    const std::string noRoom = "No room with generation 1a!\n";
    const auto before = snapshot();

    const std::string byRoom = kBanner + chatNearby + chatGone + techFarside + techNearby + noRoom;
    for (const char* args : {"", "R", "rooms", "s r"}) {  // no word, or more than one: by room
        ViewerRun r = vintry(args);
        EXPECT_EQ(r.code, 0) << args;
        EXPECT_EQ(r.out, byRoom) << args;
    }
    // by system: the node IDs as written, ignoring case ("VL000-0001" after "VL 999 0009")
    const std::string bySystem = kBanner + chatNearby + techFarside + noRoom + chatGone + techNearby;
    // A shortened word in either case selects the order. A space sorts before '0', which puts
    // "VL000-0001" last, and ignoring case keeps "vl 000 0001" first.
    for (const char* args : {"s", "SYSTEM", "sys"}) {
        ViewerRun r = vintry(args);
        EXPECT_EQ(r.code, 0) << args;
        EXPECT_EQ(r.out, bySystem) << args;
    }
    // An unknown word prints the usage and no list, yet still exits with 0.
    ViewerRun usage = vintry("x");
    EXPECT_EQ(usage.code, 0);
    EXPECT_EQ(usage.out,
              std::string(kBanner) + "Usage: Vintry {ROOMS | SYSTEM}\nwhere ROOMS or SYSTEM is the sort order\n");
    EXPECT_EQ(snapshot(), before) << "a viewer changes no file, the table file stays";
}

TEST_F(VintryTest, AnEmptyFileAndAFileThatEndsInPartOfARecord) {
    // A file of zero bytes is a valid empty list: banner alone and code 0, without the message a
    // missing file gets.
    writeSharedRooms({});
    ViewerRun r = vintry();
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, kBanner);

    // 30 + 13 gives 43 bytes. The whole record is still listed before the complaint about the
    // rest, and the exit code becomes 1.
    writeSharedRooms({sharedRoom("VL 000 0002", 7, day, lateEvening, 4)}, 13);
    r = vintry();
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, std::string(kBanner) +
                         "ID:Farside              Tech                 24-Dec-26 23:59 # 4\n"
                         "vlmrvtx.sys is 43 bytes, not a whole number of 30-byte records: its last 13 bytes are "
                         "not shown\n");
}

TEST_F(VintryTest, MissingAndDamagedFilesAreSaidPlainlyAndLeftAsTheyAre) {
    // SetUp makes no vlmrvtx.sys, so this first run finds it missing, which counts as nothing to
    // show and not as a failure.
    ViewerRun r = vintry();
    EXPECT_EQ(r.out, std::string(kBanner) + "No vlmrvtx.sys\n");
    EXPECT_EQ(r.code, 0);

    writeSharedRooms({sharedRoom("VL 000 0002", 7, day, lateEvening, 4)});
    fs::rename(kNodeFile, "net.away");
    r = vintry();
    EXPECT_EQ(r.out, std::string(kBanner) + "No vlmrnet.sys\n");
    // Put back so that the next step has one thing wrong at a time.
    fs::rename("net.away", kNodeFile);

    std::vector<uint8_t> damaged(40, 0);  // a table file that is there but damaged
    writeBytes(kTableFile, damaged);
    r = vintry();
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.out.starts_with(std::string(kBanner) + "vlmrtabl.sys: ")) << r.out;
    EXPECT_EQ(readBytes(kTableFile), damaged) << "left in place as it was";

    fs::remove(kTableFile);
    r = vintry();
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.out.find("No vlmrtabl.sys: the board is not running"), std::string::npos) << r.out;
    // Looked at before this test takes the lock itself: the viewer has to find out whether a board
    // runs without creating the lock file.
    EXPECT_FALSE(fs::exists(kRunLockFile)) << "nothing made in the board directory";

    // Must stay alive across the viewer's run. The table file is missing in both cases, so the
    // held lock is what changes the message.
    RunLock running;  // as a running board holds it
    ASSERT_TRUE(running.acquire("."));
    r = vintry();
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.out.find("No vlmrtabl.sys: the board is running, and its table file exists only while it is down"),
              std::string::npos)
        << r.out;
}

}  // namespace

}  // namespace vlmr
