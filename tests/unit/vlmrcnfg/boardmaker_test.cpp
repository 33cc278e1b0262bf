// The configuration tool run as a program: a new board that loads, a lost table file rebuilt to the
// same indexes, and bad input or a running board leaving everything as it was.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>
#include <fstream>

#include "core/board.h"
#include "core/datafiles.h"
#include "core/tablefile.h"
#include "formats/doorentry.h"
#include "formats/noderecord.h"
#include "platform/runlock.h"
#include "rooms/boardcheck.h"
#include "rooms/roomfile.h"
#include "tests/support/boarddir.h"
#include "tests/support/tempdir.h"
#include "users/userlog.h"

namespace vlmr {

namespace fs = std::filesystem;

namespace {

std::string vlmrcnfg() { return builtProgram("tools/vlmrcnfg/vlmrcnfg"); }
constexpr const char* kSettingsFileForTest = "vlmrcnfg.sys";

// Every file of the current directory with its contents.
std::map<std::string, std::vector<uint8_t>> snapshot() {
    std::map<std::string, std::vector<uint8_t>> files;
    // Recursive, so files below doors/wall are compared as well. Directories themselves are not
    // recorded.
    for (const auto& e : fs::recursive_directory_iterator("."))
        if (e.is_regular_file()) files[e.path().string()] = readBytes(e.path().string());
    return files;
}

// Loads the board of the current directory, leaving the table file in place.
void load(Board& b) {
    b.cfg.loadQuietly = 1;
    // ASSERT in a helper returns from the helper alone; the calling test goes on, with the failure
    // recorded.
    ASSERT_TRUE(loadTables(b, false).ok());
}

}  // namespace

TEST(Vlmrcnfg, MakesABoardThatLoads) {
    TempDir dir;
    ASSERT_EQ(makeBoard(), 0);
    Board b;
    load(b);
    // The sizes match the defaults for logSlots and roomSlots: 100 log entries, and 50 room slots
    // of which the first three are taken.
    EXPECT_EQ(b.cfg.logSlots, 100);
    ASSERT_EQ(b.roomtab.size(), 50u);
    EXPECT_EQ(b.roomtab[0].name, "Lobby");
    EXPECT_EQ(b.roomtab[1].name, "Mail");
    EXPECT_EQ(b.roomtab[2].name, "Aide");
    EXPECT_EQ(b.roomtab[3].roomId, 0) << "the other rooms are free";
    EXPECT_EQ(b.cfg.lastRoomId, 3);
    EXPECT_EQ(b.logtab.size(), 100u);
    EXPECT_EQ(b.modcfg.answerString, "ATA\r");
    EXPECT_TRUE(isPlainFile("vlmrtext.sys"));
    // The call log has its full size from the start: 6 bytes and then 500 entries of 28 bytes,
    // 14006 in all.
    EXPECT_EQ(fs::file_size("calllog.sys"), 6u + 500 * 28);
    openDataFiles(b);  // every data file the board keeps open is there
    EXPECT_TRUE(b.callLogFile);
    EXPECT_TRUE(b.eventFile);
    closeDataFiles(b);
    // The door that comes with the board: its record, and the program it runs
    EXPECT_EQ(b.cfg.doorCount, 1);
    std::vector<uint8_t> doors = readBytes(kDoorFile);
    // Must hold before the decode below, since the span takes DoorEntry::kSize bytes from the
    // vector without checking its length.
    ASSERT_EQ(doors.size(), DoorEntry::kSize);
    DoorEntry wall = DoorEntry::decode(std::span<const uint8_t, DoorEntry::kSize>(doors.data(), DoorEntry::kSize));
    EXPECT_EQ(wall.name, "The Wall");
    EXPECT_EQ(wall.directory, "doors/wall");
    EXPECT_TRUE(isPlainFile("doors/wall/wall.py"));
}

TEST(Vlmrcnfg, MakesTheSysopsAccountWithAMadeUpPasswordShownOnce) {
    TempDir dir;
    std::string out;
    ASSERT_EQ(runProgram(vlmrcnfg(), "--sysop \"Sam Smith\" .", "", out), 0) << out;
    size_t at = out.find("its password is ");
    // Checked before the position is used: npos + 16 would wrap round to 15 and cut a piece from
    // the wrong place.
    ASSERT_NE(at, std::string::npos) << out;
    // The phrase searched for is 16 characters long, so the password begins right after it and
    // runs for 12 characters.
    std::string password = out.substr(at + 16, 12);
    Board b;
    load(b);
    openDataFiles(b);
    // Written in lower case although the account was made as "Sam Smith", so the lookup has to
    // ignore case.
    std::string name = "sam smith";
    UserRecord rec;
    // No match becomes -1, which the next line catches before the slot is used to check the
    // password.
    int slot = findUser(b, true, name, rec).slot.value_or(-1);
    ASSERT_GE(slot, 0);
    EXPECT_TRUE(rec.userFlags & USER_SYSOP);
    EXPECT_EQ(rec.timeLimit, kNoTimeLimit) << "not held to the callers' daily limit";
    EXPECT_EQ(b.cfg.sysopName, "Sam Smith");
    EXPECT_EQ(rec.password.find(password), std::string::npos) << "stored as a hash";
    EXPECT_TRUE(checkUserPassword(b, rec, slot, password));
    // Searches the raw bytes of every file, not just the user log, so a password left in a
    // settings file or a log would be found too. std::search returns the end when there is no
    // match.
    for (const auto& [file, bytes] : snapshot())
        EXPECT_EQ(std::search(bytes.begin(), bytes.end(), password.begin(), password.end()), bytes.end())
            << "the password is in " << file;
    closeDataFiles(b);
}

// The board refuses these names for any new account, so it could never log the sysop in by one of
// them: the tool says why and makes nothing, on a new directory as on a board that exists.
TEST(Vlmrcnfg, RefusesASysopNameTheBoardWouldRefuse) {
    // The names cover a refused word alone and inside a longer name, as with "Sysop" and "Sam
    // Sysop", and a name made of digits.
    for (const char* name : {"Sam Sysop", "Sysop", "Vellmor Fan", "new", "1234"}) {
        SCOPED_TRACE(name);
        {
            // This directory has its own scope so that it is gone before the second one is set up
            // for the existing board.
            TempDir fresh;
            std::string out;
            EXPECT_NE(runProgram(vlmrcnfg(), fmt::format("--sysop \"{}\" .", name), "", out), 0) << out;
            EXPECT_NE(out.find("the sysop's account was not made"), std::string::npos) << out;
            // Not even the run lock file may be there, so the name has to be refused before the
            // tool locks the directory. A bad settings line, by contrast, does leave the lock file
            // behind.
            EXPECT_TRUE(snapshot().empty()) << "nothing made";
        }
        TempDir dir;
        ASSERT_EQ(makeBoard(), 0);
        auto before = snapshot();
        std::string out;
        EXPECT_NE(runProgram(vlmrcnfg(), fmt::format("--sysop \"{}\" .", name), "", out), 0) << out;
        EXPECT_EQ(snapshot(), before) << "nothing changed";
    }
}

TEST(Vlmrcnfg, RebuildsALostTableFileToTheSameIndexes) {
    TempDir dir;
    ASSERT_EQ(makeBoard("networkOn = yes\nlogSlots = 20\n"), 0);

    // Callers and a node, as a board that ran a while has them.
    {
        Board b;
        load(b);
        // Takes the table file away while the data files are open, as on a running board;
        // writeTables below makes it again.
        std::filesystem::remove(kTableFile);
        openDataFiles(b);
        const char* names[] = {"Alice", "Bob", "Carol", "Dave", "Eve"};
        // Days run from 18000 for Alice to 18004 for Eve, and call counts from 1 to 5. The days
        // differ so that the order of callers can be worked out from the user log alone, with no
        // ties.
        for (int i = 0; i < 5; ++i) {
            UserRecord rec;
            int slot = makeUser(b, rec, names[i], "secret").value_or(-1);
            ASSERT_GE(slot, 0);
            rec.lastCallDay = static_cast<uint16_t>(18000 + i);
            rec.callCount = static_cast<uint16_t>(i + 1);
            // Saves the day and count to the log file. The rebuild has just the files to go by, so
            // values left in memory would be lost to it.
            writeUser(b, rec, slot);
            moveToFront(b);  // each one the latest caller in turn
            // The entry now at the front is this caller's; its day is set to match the record, or
            // the table and the log would disagree.
            b.logtab[0].lastCallDay = rec.lastCallDay;
        }
        closeDataFiles(b);
        NodeRecord node;
        node.nodeId = "US 123 4567";
        node.nodeName = "Farside";
        node.nodeFlags = NODE_IN_USE | NODE_LOCAL;
        // Shares room 1, the Lobby, so that the rebuilt node entry has a shared room to be checked
        // at the end.
        node.sharedRooms[0].roomId = 1;
        auto nodeBytes = node.encode();
        writeBytes("vlmrnet.sys", std::vector<uint8_t>(nodeBytes.begin(), nodeBytes.end()));
        // The node went straight to its file, so the count and the table entry are set by hand to
        // agree with it before the tables are written.
        b.netBlock.nodeCount = 1;
        b.nettab = {node.tableEntry()};
        ASSERT_TRUE(writeTables(b, false).ok());
    }
    // Reads the expected state back from the written file, so both boards compared below have come
    // through loadTables.
    Board before;
    load(before);
    fs::remove(kTableFile);

    std::string out;
    // No option asks for a rebuild; the missing table file is enough to bring it about.
    ASSERT_EQ(runProgram(vlmrcnfg(), ".", "", out), 0) << out;
    EXPECT_NE(out.find("rebuilt"), std::string::npos) << out;
    Board after;
    load(after);
    ASSERT_EQ(after.logtab.size(), before.logtab.size());
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(after.logtab[i].logSlot, before.logtab[i].logSlot) << i;
        EXPECT_EQ(after.logtab[i].ltFlags, before.logtab[i].ltFlags) << i;
        // Names are indexed by log slot and not by position in logtab, so each lookup goes through
        // logSlot.
        EXPECT_EQ(after.usernames[after.logtab[i].logSlot], before.usernames[before.logtab[i].logSlot]);
    }
    // Newest day first gives Eve, Dave, Carol, Bob, Alice, the reverse of the order they were made
    // in.
    EXPECT_EQ(after.usernames[after.logtab[0].logSlot], "Eve") << "the last caller first";
    ASSERT_EQ(after.roomtab.size(), before.roomtab.size());
    for (size_t i = 0; i < after.roomtab.size(); ++i) EXPECT_TRUE(after.roomtab[i].sameFields(before.roomtab[i])) << i;
    EXPECT_EQ(after.cfg.lastRoomId, before.cfg.lastRoomId);
    ASSERT_EQ(after.nettab.size(), 1u);
    EXPECT_EQ(after.nettab[0].name, "Farside");
    // The hash has to be worked out again from the node's ID, since the file that held it was
    // removed.
    EXPECT_EQ(after.nettab[0].idHash, before.nettab[0].idHash);
    EXPECT_EQ(after.nettab[0].sharedRooms[0].roomId, 1);
}

TEST(Vlmrcnfg, AMalformedSettingsLineWritesNothing) {
    TempDir dir;
    // The bytes spell "logSlots = 10" and then "oops". The first line is good, so this also shows
    // that no board is made from the lines before the error.
    writeBytes("vlmrcnfg.sys",
               {'l', 'o', 'g', 'S', 'l', 'o', 't', 's', ' ', '=', ' ', '1', '0', '\n', 'o', 'o', 'p', 's', '\n'});
    std::string out;
    EXPECT_EQ(runProgram(vlmrcnfg(), ".", "", out), 1);
    EXPECT_NE(out.find("vlmrcnfg.sys:2:"), std::string::npos) << out;
    EXPECT_EQ(snapshot().size(), 2u) << "only vlmrcnfg.sys and the run lock";
}

TEST(Vlmrcnfg, ATruncatedDataFileIsReportedNotGuessedAt) {
    for (const char* file : {"vlmrlog.sys", "vlmrroom.sys", "vlmrnet.sys", "calllog.sys"}) {
        SCOPED_TRACE(file);
        TempDir dir;
        ASSERT_EQ(makeBoard(), 0);
        // With the table file gone the tool has to read the data files, and so meets the damaged
        // one.
        fs::remove(kTableFile);
        // Three files lose their last 3 bytes. The node file grows by 417 instead (-3 + 420),
        // which works for an empty file too, because the unsigned subtraction wraps and comes
        // back: 0 - 3 + 420 = 417.
        fs::resize_file(file, fs::file_size(file) - 3 + (std::string(file) == "vlmrnet.sys" ? 420 : 0));
        // Taken after the damage, so the comparison below also fails if the tool mends or cuts the
        // file.
        auto files = snapshot();
        std::string out;
        EXPECT_EQ(runProgram(vlmrcnfg(), ".", "", out), 1);
        EXPECT_NE(out.find(file), std::string::npos) << out;
        EXPECT_NE(out.find("nothing was written"), std::string::npos) << out;
        EXPECT_EQ(snapshot(), files);
        EXPECT_FALSE(fileExists(kTableFile));
    }
}

TEST(Vlmrcnfg, RefusesABoardThatIsRunning) {
    TempDir dir;
    ASSERT_EQ(makeBoard(), 0);
    fs::remove(kTableFile);  // as while the board runs
    RunLock running;
    ASSERT_TRUE(running.acquire("."));
    // Taken once the lock is held, so the lock file is in both snapshots. Without the lock, the
    // missing table file would lead to a rebuild.
    auto files = snapshot();
    std::string out;
    EXPECT_EQ(runProgram(vlmrcnfg(), ".", "", out), 1);
    EXPECT_NE(out.find("running"), std::string::npos) << out;
    EXPECT_EQ(snapshot(), files);
}

TEST(Vlmrcnfg, TurningTheNetworkOnAgainTakesTheNodeTableFromTheNodeFile) {
    TempDir dir;
    ASSERT_EQ(makeBoard("networkOn = yes\n"), 0);
    NodeRecord node;
    node.nodeId = "US 123 4567";
    node.nodeName = "Farside";
    node.nodeFlags = NODE_IN_USE | NODE_LOCAL;
    auto nodeBytes = node.encode();
    writeBytes("vlmrnet.sys", std::vector<uint8_t>(nodeBytes.begin(), nodeBytes.end()));
    // Without this the tool would find a table file that knows nothing of the node just written.
    fs::remove(kTableFile);
    std::string out;
    ASSERT_EQ(runProgram(vlmrcnfg(), ".", "", out), 0) << out;  // rebuilt: one node
    // The order matters: the run with "no" writes a table without nodes, so the run with "yes" can
    // get Farside from the node file alone.
    for (const char* on : {"no", "yes"}) {
        SCOPED_TRACE(on);
        // The stream is a temporary that closes at the end of the statement, so the text is on
        // disk before the program starts. It replaces the whole file, leaving the other settings
        // at their defaults.
        std::ofstream(kSettingsFileForTest) << "networkOn = " << on << "\n";
        ASSERT_EQ(runProgram(vlmrcnfg(), ".", "", out), 0) << out;
    }
    Board b;
    load(b);
    ASSERT_EQ(b.nettab.size(), 1u) << "a table written while the network was off holds no node table";
    EXPECT_EQ(b.nettab[0].name, "Farside");
    EXPECT_EQ(b.nettab[0].idHash, node.tableEntry().idHash);
    // The data files must be open for the check that follows, which sets the loaded tables against
    // them.
    ASSERT_TRUE(tryOpenDataFiles(b).ok());
    EXPECT_TRUE(checkBoardFiles(b).ok()) << checkBoardFiles(b).message();
    closeDataFiles(b);
}

TEST(Vlmrcnfg, AWrongLineOfTheNetworkProgramsSettingsWritesNothing) {
    TempDir dir;
    ASSERT_EQ(makeBoard("networkOn = yes\n"), 0);
    std::string out;
    ASSERT_TRUE(fileExists("vorozu.cfg")) << "the skeleton's commented example";
    // The untouched file passes with the network on, so the failure below comes from the line
    // written next.
    ASSERT_EQ(runProgram(vlmrcnfg(), ".", "", out), 0) << out;
    std::ofstream("vorozu.cfg") << "address = 1:1/1\nnode A123 1:1/2 carrier pigeon\n";
    auto files = snapshot();
    EXPECT_EQ(runProgram(vlmrcnfg(), ".", "", out), 1);
    EXPECT_NE(out.find("vorozu.cfg line 2: \"carrier\" is not understood on a node line"), std::string::npos) << out;
    EXPECT_NE(out.find("nothing was written"), std::string::npos) << out;
    EXPECT_EQ(snapshot(), files);
    // with the network off the file is not the board's concern
    std::ofstream(kSettingsFileForTest) << "networkOn = no\n";
    EXPECT_EQ(runProgram(vlmrcnfg(), ".", "", out), 0) << out;
}

}  // namespace vlmr
