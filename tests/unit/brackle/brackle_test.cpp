// Brackle run as a program on a board made by vlmrcnfg: the most recent accounts kept in order and
// renumbered from 0, and every way of stopping early leaving every file as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "core/board.h"
#include "core/datafiles.h"
#include "core/tablefile.h"
#include "tests/support/boarddir.h"
#include "tests/support/tempdir.h"
#include "users/userlog.h"

namespace vlmr {

namespace fs = std::filesystem;

namespace {

// Bytes in one record of regisdat.sys; record n belongs to log slot n.
constexpr size_t kRegis = 150;

// Maps each regular file's name to its contents, so comparing two snapshots also reveals a file
// that was added or removed.
std::map<std::string, std::vector<uint8_t>> boardFiles() {
    std::map<std::string, std::vector<uint8_t>> files;
    for (const auto& e : fs::directory_iterator("."))
        if (e.is_regular_file() && e.path().filename() != ".program-input")
            files[e.path().filename().string()] = readBytes(e.path().string());
    return files;
}

// `dir` is declared first, so the fresh directory is current before anything else in the fixture
// touches a file. `before` keeps the tables as they stood ahead of the program's run, to compare
// its result with.
struct BrackleTest : ::testing::Test {
    TempDir dir;
    Board before;

    // A 100-slot board with 60 accounts, every fifth one permanent, whose recency order is not their
    // slot order, and a registration record for every slot.
    void SetUp() override {
        ASSERT_EQ(makeBoard(), 0);
        Board b;
        b.cfg.loadQuietly = 1;
        ASSERT_TRUE(loadTables(b, true).ok());
        openDataFiles(b);
        for (int i = 0; i < 60; ++i) {
            UserRecord rec;
            int slot = makeUser(b, rec, "User " + std::to_string(i), "pw").value_or(-1);
            ASSERT_GE(slot, 0);
            if (i % 5 == 0) {
                rec.userFlags |= USER_PERM;
                writeUser(b, rec, slot);
                updateLogTabFlags(b, rec);
            }
            // The last multiple of 3 below 60 is 57, so User 57 ends up in front, as the first
            // test expects.
            if (i % 3 == 0) moveToFront(b);  // a third of them called last, in turn
        }
        closeDataFiles(b);
        b.cfg.loadQuietly = 0;  // as the board writes it
        ASSERT_TRUE(writeTables(b, false).ok());
        std::vector<uint8_t> regis(100 * kRegis);
        // Every byte of a record holds its slot number, so a record copied from the wrong slot
        // shows: byte 450 is the first of record 3 and gets the value 3. The 100 slots fit in one
        // byte without repeating.
        for (size_t i = 0; i < regis.size(); ++i) regis[i] = static_cast<uint8_t>(i / kRegis);
        writeBytes("regisdat.sys", regis);
        before.cfg.loadQuietly = 1;
        // Read back from disk rather than copied from `b`, so it holds what the program itself
        // will find.
        ASSERT_TRUE(loadTables(before, false).ok());
    }

    // Returns the exit code; `answer` is what the program is given as typed input, newlines
    // included, and `out` receives its output.
    int brackle(const std::string& answer, std::string& out) {
        return runProgram(builtProgram("tools/brackle/brackle"), "", answer, out);
    }
};

}  // namespace

TEST_F(BrackleTest, KeepsTheMostRecentAccountsInOrder) {
    // Both files are read before the run, which replaces them; the copies serve for checking the
    // .old files and each record kept.
    std::vector<uint8_t> oldLog = readBytes("vlmrlog.sys");
    std::vector<uint8_t> oldRegis = readBytes("regisdat.sys");
    std::string out;
    ASSERT_EQ(brackle("40\n", out), 0) << out;
    EXPECT_NE(out.find("Current size is 100"), std::string::npos) << out;
    EXPECT_NE(out.find("Enter New size (0 to abort): "), std::string::npos);
    EXPECT_NE(out.find("(this is your FINAL warning!)"), std::string::npos);

    std::vector<uint8_t> log = readBytes("vlmrlog.sys");
    std::vector<uint8_t> regis = readBytes("regisdat.sys");
    ASSERT_EQ(log.size(), 40u * UserRecord::kSize);
    ASSERT_EQ(regis.size(), 40u * kRegis);
    EXPECT_EQ(readBytes("vlmrlog.old"), oldLog);
    EXPECT_EQ(readBytes("regisdat.old"), oldRegis);

    Board after;
    after.cfg.loadQuietly = 1;
    ASSERT_TRUE(loadTables(after, false).ok());
    EXPECT_EQ(after.cfg.logSlots, 40);
    ASSERT_EQ(after.logtab.size(), 40u);
    for (size_t i = 0; i < 40; ++i) {
        SCOPED_TRACE(i);
        // Position i in the old table is the i-th most recent account and `s` the slot where its
        // record lay. The new files must hold that record at i itself, since recency order and
        // slot order are now the same.
        size_t s = before.logtab[i].logSlot;
        EXPECT_EQ(after.logtab[i].logSlot, i);
        EXPECT_EQ(after.logtab[i].ltFlags, before.logtab[i].ltFlags);
        EXPECT_TRUE(std::equal(log.begin() + i * UserRecord::kSize, log.begin() + (i + 1) * UserRecord::kSize,
                               oldLog.begin() + s * UserRecord::kSize));
        EXPECT_TRUE(
            std::equal(regis.begin() + i * kRegis, regis.begin() + (i + 1) * kRegis, oldRegis.begin() + s * kRegis));
        // `usernames` is indexed by slot, not by recency, hence `s` on the old side and i on the
        // new one.
        EXPECT_EQ(after.usernames[i], before.usernames[s]);
    }
    EXPECT_EQ(after.usernames[0], "User 57") << "the last caller has log number 0";

    // A second run deletes the first run's vlmrlog.old.
    ASSERT_EQ(brackle("10\n", out), 0) << out;
    // `log` is the 40-record file the first run made, not the original with 100 records.
    EXPECT_EQ(readBytes("vlmrlog.old"), log);
}

// The cases share one board and run in order, so damage done by one is still there for the next.
// The registration file stays short from the fifth case on, yet the later cases expect a complaint
// about the user log or the name index instead.
TEST_F(BrackleTest, StoppingLeavesEveryFileAsItWas) {
    struct Case {
        const char* why;
        std::string answer;
        int code;
        const char* says;
        std::function<void()> prepare;
    };
    // The sizes in the message follow from a record of 929 bytes: 3 records left make 2787, and
    // the 100 expected make 92900. In the case after it, resize_file lengthens the cut file again
    // with zeros, to one byte less than the full size. The answer 100 is refused because the new
    // size must be below the current one, so that case needs a 0 to finish.
    std::vector<Case> cases = {
        {"answer 0", "0\n", 0, "Current size is 100", {}},
        {"just Enter", "\n", 0, "Current size is 100", {}},
        {"no answer at all", "", 0, "Current size is 100", {}},
        {"too big, then 0", "100\n0\n", 0, "Must be no more than 99.", {}},
        {"short registration file", "40\n", 1, "Barf-O-la - regis read -",
         [] { fs::resize_file("regisdat.sys", 10 * kRegis); }},
        {"user log cut short", "60\n", 1, "vlmrlog.sys: 2787 bytes, but its 100 records are 92900 bytes",
         [] { fs::resize_file("vlmrlog.sys", 3 * UserRecord::kSize); }},
        {"user log one byte short", "60\n", 1, "damaged or cut short",
         [] { fs::resize_file("vlmrlog.sys", 100 * UserRecord::kSize - 1); }},
        {"user log zeroed", "60\n", 1, "vlmrlog.sys and vlmruser.sys disagree at slot",
         [] { writeBytes("vlmrlog.sys", std::vector<uint8_t>(100 * UserRecord::kSize, 0)); }},
        {"name index zeroed", "60\n", 1, "disagree at slot",
         [] { writeBytes("vlmruser.sys", std::vector<uint8_t>(100 * 20, 0)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // An empty function tests as false, so cases with {} run on the board as it stands.
        if (c.prepare) c.prepare();
        // Taken after the damage is done, so the damaged state is what the program must leave
        // alone.
        auto files = boardFiles();
        std::string out;
        EXPECT_EQ(brackle(c.answer, out), c.code) << out;
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
        EXPECT_EQ(boardFiles(), files) << "the table file and every data file as before";
    }
}

}  // namespace vlmr
