// The table file: its layout with real bytes, a load then write that gives the same bytes, every load
// failure with its message, and the table file kept (moved aside, or left in place) whatever happens.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <filesystem>

#include "core/board.h"
#include "core/exit.h"
#include "core/tablefile.h"
#include "tests/support/capture.h"
#include "tests/support/tempdir.h"

namespace vlmr {

namespace {

// Gives each test its own directory, a filled board to write, and a load that reports its exit
// code as a number.
struct TableFileTest : ::testing::Test {
    TempDir dir;
    ManualClock clock{LocalTime{2026, 12, 22, 12, 0, 0, 0, 2}};
    CapturedConsole console;

    // A board of 3 log slots, 4 rooms and 2 events, with the files loadTables needs.
    void fillBoard(Board& b) {
        // The counts set here must agree with the tables filled below, because the loader works
        // out the size of each block from them: 3 log slots and user names, 4 rooms, 2 events, 2
        // nodes.
        b.cfg.systemName = "Test Board";
        b.cfg.logSlots = 3;
        b.cfg.roomSlots = 4;
        b.cfg.eventCount = 2;
        // Set through the raw bytes, as a byte with no field of its own, to show that the writer
        // carries such bytes along.
        b.cfg.raw[0x347] = 0x5A;  // reserved byte
        b.modcfg.answerString = "ATA";
        // nodeCount counts only while NET_ON is set; without it the node table is left out of the
        // file.
        b.netBlock.netFlags = NET_ON;
        b.netBlock.nodeCount = 2;
        b.logtab = {{2, LT_INUSE, 18000}, {0, LT_INUSE | LT_KEEP, 17999}, {1, 0, 0}};
        for (int i = 0; i < 4; ++i) {
            RoomTabEntry r;
            r.roomId = static_cast<uint16_t>(i + 1);
            r.name = i == 0 ? "Lobby" : i == 1 ? "Mail" : i == 2 ? "Aide" : "Chatter";
            r.newestMsgNo = 100u + static_cast<uint32_t>(i);
            b.roomtab.push_back(r);
        }
        b.eventtab = {{EVENT_NET, 0x7F, 120}, {EVENT_EXIT, 0x01, 1439}};
        b.nettab.resize(2);
        b.nettab[0].name = "Farside";
        b.nettab[1].name = "Nearby";
        b.dszPath.value = "/usr/local/bin/vlmrdsz";
        b.usernames = {"Sysop", "", "Bob"};
    }

    void writeBaseHeaders() {
        // The bytes run from 1 to 17, so the last one read shows that the whole header came in.
        std::vector<uint8_t> header(17);
        for (size_t i = 0; i < header.size(); ++i) header[i] = static_cast<uint8_t>(i + 1);
        writeBytes("vlmrmsg.sys", header);
        // A different first byte makes the two headers distinguishable if the loader mixed them
        // up.
        header[0] = 0xEE;
        writeBytes("vlmrmail.sys", header);
    }

    void writeGoodBoard() {
        Board b(clock);
        fillBoard(b);
        ASSERT_TRUE(writeTables(b, true).ok());
        writeBaseHeaders();
    }

    // The board's load with messages captured; returns the exit code thrown, or -1 when it returned.
    int load(Board& b, bool deleteAfter) {
        b.console = &console;
        // The failing load throws ProgramExit after printing its message; -1 is no exit code, so
        // it can stand for a load that returned.
        try {
            loadTablesOrExit(b, deleteAfter);
            return -1;
        } catch (const ProgramExit& e) { return e.code; }
    }
};

}  // namespace

TEST_F(TableFileTest, LayoutOfTheFile) {
    writeGoodBoard();
    std::vector<uint8_t> t = readBytes(kTableFile);
    // Header, configuration, modem settings and net block have fixed sizes; then come 5 bytes a
    // log slot, 34 a room, 4 an event, 319 a node, and three paths of 64. Here that makes 3476
    // bytes.
    size_t expected = 12 + 854 + 1493 + 128 + 3 * 5 + 4 * 34 + 2 * 4 + 2 * 319 + 3 * 64;
    // Stops the test on a wrong size, since the checks below index into the bytes.
    ASSERT_EQ(t.size(), expected);
    // Header words, low byte first.
    std::vector<uint8_t> header(t.begin(), t.begin() + 12);
    // Six sizes: 0x0356 = 854, 0x05D5 = 1493, rooms 4 * 34 = 136, log 3 * 5 = 15, events 2 * 4 =
    // 8, net block 128. The rooms come before the log here, but after it in the body.
    EXPECT_EQ(header, (std::vector<uint8_t>{0x56, 0x03, 0xD5, 0x05, 136, 0, 15, 0, 8, 0, 128, 0}));
    EXPECT_EQ(t[12 + 0x347], 0x5A);
    EXPECT_EQ(t[12 + 0x017], 'T');
    size_t logAt = 12 + 854 + 1493 + 128;
    // An entry is the slot in two bytes, the flags in one and a number in two, low byte first:
    // 18000 is 0x4650, stored as 0x50, 0x46.
    EXPECT_EQ(std::vector<uint8_t>(t.begin() + logAt, t.begin() + logAt + 5),
              (std::vector<uint8_t>{2, 0, LT_INUSE, 0x50, 0x46}));
    size_t roomAt = logAt + 15;
    // The fourth room's name follows its two-byte id; the node names below also start at offset 2
    // of their entry.
    EXPECT_EQ(t[roomAt + 34 * 3 + 2], 'C');
    size_t eventAt = roomAt + 4 * 34;
    EXPECT_EQ(std::vector<uint8_t>(t.begin() + eventAt, t.begin() + eventAt + 4),
              (std::vector<uint8_t>{EVENT_NET, 0x7F, 120, 0}));
    size_t netAt = eventAt + 8;
    EXPECT_EQ(t[netAt + 319 + 2], 'N');
    size_t pathAt = netAt + 2 * 319;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&t[pathAt])), "/usr/local/bin/vlmrdsz");

    std::vector<uint8_t> idx = readBytes(kUserIndexFile);
    // The name index holds 20 bytes for each slot, so slot 2 starts at 40, and the empty name of
    // slot 1 starts with a NUL at 20.
    ASSERT_EQ(idx.size(), 3u * 20);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&idx[40])), "Bob");
    EXPECT_EQ(idx[20], 0);
}

TEST_F(TableFileTest, LoadThenWriteGivesTheSameBytes) {
    writeGoodBoard();
    // Bytes the board does not know, behind a string's NUL and in the reserved net block tail.
    std::vector<uint8_t> t = readBytes(kTableFile);
    // The name field starts at 0x017 and "Test Board" takes 10 characters, so offset 30 lies
    // behind its NUL, where a writer that rebuilt the field from the string would lose it.
    t[12 + 0x017 + 30] = 0x99;
    t[12 + 854 + 1493 + 0x7E] = 0x42;
    writeBytes(kTableFile, t);

    Board b(clock);
    ASSERT_EQ(load(b, false), -1);
    EXPECT_TRUE(fileExists(kTableFile)) << "loadTables(false) leaves the file in place";
    EXPECT_EQ(b.cfg.systemName, "Test Board");
    EXPECT_EQ(b.logtab[0].logSlot, 2);
    EXPECT_EQ(b.roomtab[3].name, "Chatter");
    EXPECT_EQ(b.nettab[1].name, "Nearby");
    EXPECT_EQ(b.usernames[2], "Bob");
    EXPECT_EQ(b.msgBaseHeader[16], 17);
    EXPECT_EQ(b.mailBaseHeader[0], 0xEE);
    // Compared in memory first, so a failure here points at the encoding and not at the writing of
    // the file.
    EXPECT_EQ(encodeTables(b), t);

    // Removed so that the bytes read back can only come from the write below.
    std::filesystem::remove(kTableFile);
    ASSERT_TRUE(writeTables(b, false).ok());
    EXPECT_EQ(readBytes(kTableFile), t);
}

TEST_F(TableFileTest, LoadWithDeleteRemovesTheFileAndKeepsLoadQuietly) {
    writeGoodBoard();
    Board b(clock);
    b.cfg.loadQuietly = 0;
    std::vector<uint8_t> t = readBytes(kTableFile);
    // loadQuietly is the first byte of the configuration, right behind the 12-byte header.
    t[12] = 1;  // loadQuietly as stored: not taken from the file
    writeBytes(kTableFile, t);
    ASSERT_EQ(load(b, true), -1);
    EXPECT_EQ(b.cfg.loadQuietly, 0);
    EXPECT_FALSE(fileExists(kTableFile));
    // The copy under the other name is for failed loads; a good load with delete leaves none.
    EXPECT_FALSE(fileExists("vlmrtabl.bad"));
}

TEST_F(TableFileTest, EventCountZeroAndNetworkOffLeaveTheirBlocksOut) {
    Board w(clock);
    fillBoard(w);
    w.cfg.eventCount = 0;
    w.eventtab.clear();
    // The two entries stay in nettab, so only the cleared flag can keep them out of the file.
    w.netBlock.netFlags = 0;  // nodeCount stays 2: ignored
    ASSERT_TRUE(writeTables(w, false).ok());
    writeBaseHeaders();
    EXPECT_EQ(readBytes(kTableFile).size(), 12u + 854 + 1493 + 128 + 15 + 136 + 192);

    Board b(clock);
    ASSERT_EQ(load(b, false), -1);
    EXPECT_TRUE(b.eventtab.empty());
    EXPECT_TRUE(b.nettab.empty());
    EXPECT_EQ(b.netBlock.nodeCount, 2);
    // The paths come last, so a right value here shows that the reader skipped both missing blocks
    // and stayed in step.
    EXPECT_EQ(b.dszPath.value, "/usr/local/bin/vlmrdsz");
}

// Each way the load can fail: the file is broken in one place, the message names it, the board stops
// with code 2, and a broken table file is moved aside, never lost; when another file is what failed
// (the name index, a message base), the table file is sound and stays where it is.
TEST_F(TableFileTest, EveryLoadFailureMovesTheTableFileAside) {
    // Each case sets one of the two functions: breakTable damages the table file's bytes,
    // breakOther another file. Which one is set also decides where the table file is expected
    // afterwards.
    struct Case {
        const char* message;
        std::function<void(std::vector<uint8_t>&)> breakTable;
        std::function<void()> breakOther;
        bool deleteAfter;
    };
    const size_t logAt = 12 + 854 + 1493 + 128;
    const size_t end = logAt + 15 + 136 + 8 + 2 * 319 + 192;
    // Cuts the file to n bytes. Each length used below ends inside the block its message names:
    // logAt + 7 stops in the second log entry, and end - 1 lacks just the last byte of the third
    // path.
    auto cut = [](size_t n) { return [n](std::vector<uint8_t>& t) { t.resize(n); }; };
    std::vector<Case> cases = {
        {"old table", [](auto& t) { t[0] = 0x55; }, {}, false},
        {"old table", [](auto& t) { t[2] = 0; }, {}, false},
        {"old table", [](auto& t) { t[4] = 137; }, {}, true},  // word 3 is not roomSlots * 34
        {"old table", [](auto& t) { t[6] = 10; }, {}, false},
        {"old table", [](auto& t) { t[8] = 4; }, {}, false},
        {"old table", [](auto& t) { t[10] = 127; }, {}, false},
        {"cfg ld", cut(12 + 800), {}, false},
        {"modcfg ld", cut(12 + 854 + 10), {}, false},
        {"logtab ld", cut(logAt + 7), {}, false},
        {"roomtab ld", cut(logAt + 15 + 30), {}, false},
        {"event ld", cut(logAt + 15 + 136 + 3), {}, false},
        {"nettab ld", cut(logAt + 15 + 136 + 8 + 400), {}, false},
        {"dsz ld", cut(end - 192 + 10), {}, false},
        {"redir ld", cut(end - 128 + 10), {}, false},
        {"doorway ld", cut(end - 1), {}, false},
        {"no user idx\n", {}, [] { std::filesystem::remove(kUserIndexFile); }, true},
        {"name ld", {}, [] { std::filesystem::resize_file(kUserIndexFile, 45); }, true},
        {"No vlmrmsg.sys?", {}, [] { std::filesystem::remove("vlmrmsg.sys"); }, true},
        {"msg header ld", {}, [] { std::filesystem::resize_file("vlmrmsg.sys", 16); }, false},
        {"No vlmrmail.sys?", {}, [] { std::filesystem::remove("vlmrmail.sys"); }, false},
        {"mail header ld", {}, [] { std::filesystem::resize_file("vlmrmail.sys", 3); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Starts from an empty directory, as a copy left by an earlier case would make the next
        // one go to another name.
        for (const auto& entry : std::filesystem::directory_iterator(".")) std::filesystem::remove(entry);
        writeGoodBoard();
        // From here on t holds what the table file contains, damage included, and every later
        // comparison uses it.
        std::vector<uint8_t> t = readBytes(kTableFile);
        if (c.breakTable) c.breakTable(t);
        writeBytes(kTableFile, t);
        if (c.breakOther) c.breakOther();

        console.text.clear();
        Board b(clock);
        EXPECT_EQ(load(b, c.deleteAfter), 2);
        // Only the start is compared, because more advice may follow the message.
        EXPECT_EQ(console.text.substr(0, strlen(c.message)), c.message);
        if (c.breakTable) {
            EXPECT_FALSE(fileExists(kTableFile));
            EXPECT_EQ(readBytes("vlmrtabl.bad"), t) << "the table file is kept whole under its own name";
            // Put back under its name, so the second load below meets the same damaged file.
            std::filesystem::rename("vlmrtabl.bad", kTableFile);
        } else {
            // This holds for the cases with deleteAfter too: the file is removed only once
            // everything else has loaded.
            EXPECT_EQ(readBytes(kTableFile), t) << "the table file is sound: it stays";
            EXPECT_FALSE(fileExists("vlmrtabl.bad"));
            EXPECT_NE(console.text.find("cannot be loaded"), std::string::npos) << console.text;
        }

        // The tools' load returns the failure, naming the file, and leaves the table file where it was.
        console.text.clear();
        Board quiet(clock);
        quiet.console = &console;
        // loadTables neither prints, throws nor moves anything; those steps belong to
        // loadTablesOrExit, which the board uses.
        Status loaded = loadTables(quiet, c.deleteAfter);
        EXPECT_FALSE(loaded.ok());
        EXPECT_NE(loaded.message().find(".sys: "), std::string::npos) << loaded.message();
        EXPECT_EQ(console.text, "");
        EXPECT_EQ(readBytes(kTableFile), t);
    }
}

TEST_F(TableFileTest, MissingTableFileAndRepeatedFailuresKeepEveryCopy) {
    Board b(clock);
    EXPECT_EQ(load(b, true), 2);
    EXPECT_EQ(console.text.substr(0, 9), "no table\n");
    EXPECT_NE(console.text.find("run vlmrcnfg"), std::string::npos) << "the operator is told how to get one";
    // There was no file to move, so no copy may appear.
    EXPECT_FALSE(fileExists("vlmrtabl.bad"));

    writeGoodBoard();
    // Three bytes cannot even hold the 12-byte header, so this load is bound to fail.
    writeBytes(kTableFile, {1, 2, 3});
    writeBytes("vlmrtabl.bad", {9});
    console.text.clear();
    Board again(clock);
    EXPECT_EQ(load(again, true), 2);
    EXPECT_EQ(readBytes("vlmrtabl.bad"), std::vector<uint8_t>{9}) << "an earlier copy is not overwritten";
    // With the first name taken, the copy gets a number, and both copies survive.
    EXPECT_EQ(readBytes("vlmrtabl.bad.1"), (std::vector<uint8_t>{1, 2, 3}));
}

TEST_F(TableFileTest, AWriteThatFailsHalfWayLeavesThePreviousFileWhole) {
    writeGoodBoard();
    std::vector<uint8_t> before = readBytes(kTableFile);
    std::vector<uint8_t> indexBefore = readBytes(kUserIndexFile);

    // In a child process whose files may not grow past 1000 bytes, a table write must fail and say so.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // By default this signal kills a process that writes past its limit; ignored, the write
        // fails with an error instead, which is the path to test.
        signal(SIGXFSZ, SIG_IGN);
        rlimit lim{1000, 1000};
        // The table file needs 3476 bytes, so the write breaks off part way. A lowered hard limit
        // cannot be raised again without privilege, hence the child process.
        setrlimit(RLIMIT_FSIZE, &lim);
        Board b(clock);
        fillBoard(b);
        // A different name makes the new table differ from the old, so that a partial or completed
        // replacement would show in the comparison below.
        b.cfg.systemName = "Changed";
        CapturedConsole c;
        b.console = &c;
        bool ok = writeTables(b, true).ok();
        bool reported = c.text.find("vlmrtabl.sys") != std::string::npos;
        // The checks run in the parent; the child can only hand back its result as an exit code.
        _exit(!ok && reported ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "writeTables reported the failure";
    EXPECT_EQ(readBytes(kTableFile), before);
    EXPECT_EQ(readBytes(kUserIndexFile), indexBefore);
    // The failed write must also clean up after itself, or each failure would leave another
    // partial file in the board's directory.
    for (const auto& e : std::filesystem::directory_iterator("."))
        EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos)
            << "a temporary was left: " << e.path();
}

}  // namespace vlmr
